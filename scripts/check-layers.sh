#!/usr/bin/env bash
# Fails when a source file includes a folder its layer may not see. The layers, from the bottom:
# platform; market data; the engine and the columns; the interface framework (uikit); the document and
# its screens (app); the charts; the program, which wires them all at start-up. A layer sees only the
# layers below it, with two narrower rules: the engine sees the columns' base classes and registry but
# no concrete column, and the charts see the document but none of the screens beside it. Within the
# platform each folder has its own place, as its README says (see `places` below).
#
# An include is judged by the file it names, found as the compiler finds it: a quoted name beside the
# including file first, then (quoted or in angle brackets) below the project root or among the headers
# the build generates, whatever the spelling ("../", "./", "//"). A name found nowhere is taken as
# spelled, from the including folder when it begins with "./" or "../", else from the root.
# Usage: check-layers.sh [ROOT]   (ROOT defaults to the project root)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
root=${root%/}

# folder | the folders just below it that it may include; it also sees what those see in turn. A file
# belongs to the longest folder here that holds it. A folder of platform/ not named here has no place
# yet and may neither include nor be included across folders: give it its place (and its README a
# "Needs" line) first.
places=(
  "platform/text|"
  "platform/threads|platform/text"
  "platform/files|platform/text"
  "platform/messages|platform/text platform/threads"
  "platform/profile|platform/files"
  "platform/registry|platform/files"
  "platform/libraries|platform/files"
  "platform/sockets|platform/files"
  "platform/system|platform/libraries"
  "platform/kvtapi|platform/libraries platform/profile platform/sockets platform/threads"
  "marketdata|platform"
  "tools|platform"
  "engine|marketdata columns/base columns/registry"
  "columns|engine"
  "uikit|columns tools"
  "app|uikit"
  "charts|uikit app/document"
  "program|app charts"
)
# The folders that are plain C++ and may not include Qt.
no_qt_folders="platform marketdata engine columns tools"

declare -A needs=() sees=() generated=()
layer_folders=()
for place in "${places[@]}"; do
  IFS='|' read -r folder below <<<"$place"
  needs[$folder]=$below
  top=${folder%%/*}
  [[ " ${layer_folders[*]} " == *" $top "* ]] || layer_folders+=("$top")
done

# Everything a folder sees: its needs, and all that they see in turn.
collect_sees() {  # collect_sees FOLDER  (adds to the global seen_set)
  local need
  for need in ${needs[$1]:-}; do
    [[ " $seen_set " == *" $need "* ]] && continue
    seen_set+=" $need"
    collect_sees "$need"
  done
}
for folder in "${!needs[@]}"; do
  seen_set=""
  collect_sees "$folder"
  sees[$folder]=$seen_set
done

# A path with ".", ".." and repeated slashes taken out; "../" left at its start when it climbs above.
normalized() {  # normalized PATH -> sets the global normal
  local part parts=() IFS=/
  for part in $1; do
    case $part in
      '' | .) ;;
      ..) if ((${#parts[@]} > 0)) && [[ ${parts[-1]} != .. ]]; then unset 'parts[-1]'; else parts+=(..); fi ;;
      *) parts+=("$part") ;;
    esac
  done
  normal="${parts[*]}"
}

# The layer folders this tree has, searched in one go.
present=()
for top in "${layer_folders[@]}"; do
  [ -d "$root/$top" ] && present+=("$root/$top")
done

# Headers the build makes from a template (configure_file into the generated include folder) count as
# their template's folder.
configure_line='configure_file\([[:space:]]*([^[:space:])]+)[[:space:]]+\$\{CMAKE_BINARY_DIR\}/generated/([^[:space:])]+)'
while IFS= read -r entry; do
  cmake_folder=${entry%%:*}
  cmake_folder=${cmake_folder%/CMakeLists.txt}
  cmake_folder=${cmake_folder#"$root"}
  cmake_folder=${cmake_folder#/}
  if [[ $entry =~ $configure_line ]]; then
    template=${BASH_REMATCH[1]#'${CMAKE_CURRENT_SOURCE_DIR}/'}
    normalized "${BASH_REMATCH[2]}"
    made=$normal
    normalized "$cmake_folder/$template"
    generated[$made]=$normal
  fi
done < <(((${#present[@]} > 0)) && grep -rH --include=CMakeLists.txt 'configure_file' "${present[@]}" || true)

# The file an include names, relative to the root (see the top of this file).
resolved() {  # resolved INCLUDING_FILE DELIMITER NAME -> sets the global file
  local folder=${1%/*} delimiter=$2 name=$3
  [[ $1 == */* ]] || folder=.
  if [[ $delimiter == '"' ]]; then
    normalized "$folder/$name"
    if [[ $normal != ..* && -f $root/$normal ]]; then file=$normal; return; fi
  fi
  normalized "$name"
  if [[ $normal != ..* && -f $root/$normal ]]; then file=$normal; return; fi
  if [[ -n ${generated[$normal]:-} ]]; then file=${generated[$normal]}; return; fi
  if [[ $delimiter == '"' && ($name == ./* || $name == ../*) ]]; then
    normalized "$folder/$name"
  fi
  file=$normal
}

# The folder of places a file belongs to; "?" and its folder for a platform folder without a place (a
# file right in platform/ is in none); empty for a file outside the layers.
place_of() {  # place_of FILE -> sets the global place
  local folder=${1%/*} candidate
  place=""
  [[ $1 == */* ]] || return 0
  for candidate in "${!needs[@]}"; do
    if [[ ($folder == "$candidate" || $folder == "$candidate"/*) && ${#candidate} -gt ${#place} ]]; then
      place=$candidate
    fi
  done
  if [[ -z $place && $1 == platform/* ]]; then
    folder=${1#platform/}
    [[ $folder == */* ]] && place="?platform/${folder%%/*}" || place="?platform"
  fi
}

failures=0
report() {  # report FILE:LINE TEXT WHY
  echo "$1: $2  ($3)"
  failures=$((failures + 1))
}

qt_header='^Q[A-Za-z0-9_]*(/|$)'
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
check_includes() {
  local entry where text including from to delimiter name seen allowed
  while IFS= read -r entry; do
    where=${entry%%:*}
    text=${entry#*:}
    where+=":${text%%:*}"
    text=${text#*:}
    [[ $text =~ $include_line ]] || continue
    delimiter=${BASH_REMATCH[1]}
    name=${BASH_REMATCH[2]}
    including=${where%%:*}
    including=${including#"$root"/}
    if [[ $delimiter == '<' && $name =~ $qt_header && " $no_qt_folders " == *" ${including%%/*} "* ]]; then
      report "${where#"$root"/}" "$name" "${including%%/*}/ is plain C++ and may not include Qt"
      continue
    fi
    place_of "$including"
    from=$place
    resolved "$including" "$delimiter" "$name"
    place_of "$file"
    to=$place
    [[ -z $to || $to == "$from" ]] && continue
    where=${where#"$root"/}
    if [[ $from == '?'* || $to == '?'* ]]; then
      [[ $from == '?'* ]] && to=$from
      report "$where" "$name" "${to#'?'}/ has no place in the layer order of scripts/check-layers.sh"
      continue
    fi
    allowed=no
    for seen in ${sees[$from]}; do
      if [[ $file == "$seen"/* ]]; then allowed=yes; break; fi
    done
    [[ $allowed == yes ]] || report "$where" "$name" "$from/ may not include $to/ (it names $file)"
  done < <(((${#present[@]} > 0)) && grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
             --include='*.in' "$include_line" "${present[@]}" || true)
}

check_includes

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) cross a layer" >&2
  exit 1
fi
echo "check-layers: every include stays within its layer"
