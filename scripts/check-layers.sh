#!/usr/bin/env bash
# Fails when a source file includes a folder its layer may not see. The layers, from the bottom:
# platform; market data; the engine and the columns; the interface framework (uikit); the document and
# its screens (app); the charts; the program, which wires them all at start-up. A layer sees only the
# layers below it, with two narrower rules: the engine sees the columns' base classes and registry but
# no concrete column, and the charts see the document but none of the screens beside it. Within the
# platform, the file rules lie below the library loader and the socket owners, which do not see each
# other; the other system services see the file rules and the library loader, not the sockets.
# Usage: check-layers.sh [ROOT]   (ROOT defaults to the project root)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# folder | project folders (and subfolders) its files may not include | may it include Qt?
rules=(
  "platform|marketdata engine columns tools uikit app charts program|no"
  "marketdata|engine columns tools uikit app charts program|no"
  "engine|columns/catalogue columns/descriptions columns/fields columns/models columns/options columns/positions columns/technical tools uikit app charts program|no"
  "columns|tools uikit app charts program|no"
  "tools|engine columns marketdata uikit app charts program|no"
  "uikit|app charts program|yes"
  "app|charts program|yes"
  "charts|program|yes"
)
# The document's own folder is the one part of app/ the charts may include.
charts_may_see_in_app="document"

# platform folder | platform folders its files may not include
platform_rules=(
  "platform/files|platform/libraries platform/sockets platform/system"
  "platform/libraries|platform/sockets platform/system"
  "platform/sockets|platform/libraries platform/system"
  "platform/system|platform/sockets"
)

failures=0
report() {  # report FILE:LINE TEXT WHY
  echo "$1: $2  ($3)"
  failures=$((failures + 1))
}

# Lists each project include of the files below FOLDER as "file:line:included/path".
project_includes() {
  grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9_]+/' "$root/$1" |
    sed -E 's|^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*|\1:\2|'
}

check_forbidden_folders() {  # check_forbidden_folders FOLDER "FORBIDDEN..."
  local folder=$1 forbidden=$2 entry where path banned
  while IFS= read -r entry; do
    where=${entry%:*}
    path=${entry##*:}
    for banned in $forbidden; do
      if [[ $path == "$banned"/* ]]; then
        report "${where#"$root"/}" "$path" "$folder/ may not include $banned/"
      fi
    done
  done < <(project_includes "$folder")
}

check_no_qt() {  # check_no_qt FOLDER
  local entry
  while IFS= read -r entry; do
    report "${entry%:*}" "${entry##*:}" "$1/ is plain C++ and may not include Qt"
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z0-9_]*(/|>)' \
             "$root/$1" | sed -E "s|^$root/||; s|^([^:]*:[0-9]+):.*<([^>]*)>.*|\\1:\\2|")
}

check_charts_see_only_the_document() {
  local entry where path screen
  while IFS= read -r entry; do
    where=${entry%:*}
    path=${entry##*:}
    [[ $path == app/* ]] || continue
    screen=${path#app/}
    screen=${screen%%/*}
    if [[ " $charts_may_see_in_app " != *" $screen "* ]]; then
      report "${where#"$root"/}" "$path" "charts/ may include the document but no screen folder"
    fi
  done < <(project_includes charts)
}

for rule in "${rules[@]}"; do
  IFS='|' read -r folder forbidden qt <<<"$rule"
  [ -d "$root/$folder" ] || continue
  check_forbidden_folders "$folder" "$forbidden"
  [ "$qt" = yes ] || check_no_qt "$folder"
done
for rule in "${platform_rules[@]}"; do
  IFS='|' read -r folder forbidden <<<"$rule"
  [ -d "$root/$folder" ] || continue
  check_forbidden_folders "$folder" "$forbidden"
done
[ -d "$root/charts" ] && check_charts_see_only_the_document

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) cross a layer" >&2
  exit 1
fi
echo "check-layers: every include stays within its layer"
