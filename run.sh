#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it. On the first run it also writes the data
# manager's settings file, dalmux.ini, into the Korvane settings folder: the data manager's folder
# (the build's bin/), the loopback addresses of its bar service and of its symbol lookup page, and a
# user name and a password made on this machine (the file is readable by its owner only; the
# password is never shown). A settings file without the lookup page's address gets one. Velmora
# starts the data manager itself when it needs it. Arguments are passed to Velmora.
# VELMORA_BUILD_DIR (default: build) and VELMORA_JOBS (default: all cores) steer the build, which is
# test.sh's optimised configuration (scripts/build-config.sh): one command builds on the other's work.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
source scripts/deps.sh
source scripts/build-config.sh
velmora_install_deps

build_dir=${VELMORA_BUILD_DIR:-build}
[[ $build_dir == /* ]] || build_dir=$root/$build_dir
velmora_configure_build "$build_dir"
cmake --build "$build_dir" -j "${VELMORA_JOBS:-$(nproc)}" --target velmora dalmux.exe kvtapi
bin_dir=$build_dir/bin

# The settings folder, as the programs find it: $XDG_CONFIG_HOME/Korvane when that is an absolute
# path, else .config/Korvane in $HOME when that is one, else in the home folder of the user's password
# entry (never the current folder).
config_home=${XDG_CONFIG_HOME:-}
home=${HOME:-}
[[ $home == /* ]] || home=$(getent passwd "$(id -u)" | cut -d: -f6)
[[ $config_home == /* ]] || config_home=$home/.config
settings_dir=$config_home/Korvane
settings=$settings_dir/dalmux.ini

source scripts/loopback-ports.sh

write_settings() {
  local port lookup_port password
  port=$(velmora_free_port)
  lookup_port=$(velmora_free_port "$port")
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
  mkdir -p "$settings_dir"
  chmod 700 "$settings_dir"
  (
    umask 077
    local temporary
    temporary=$(mktemp "$settings_dir/.dalmux.ini.XXXXXX")
    {
      echo "[dalmux]"
      echo "StartPath=$bin_dir/"
      echo "InternetAddress=127.0.0.1:$port"
      echo "LookupAddress=127.0.0.1:$lookup_port"
      echo "InternetUserName=$(id -un)"
      echo "InternetPassword=$password"
    } >"$temporary"
    chmod 600 "$temporary"
    mv "$temporary" "$settings"
  )
  echo "Wrote the data manager settings to $settings (bar service on 127.0.0.1:$port, symbol lookup on 127.0.0.1:$lookup_port)."
}

# Adds LookupAddress to the [dalmux] section of a settings file that lacks it (a new section when
# there is none), replacing the file whole and keeping it readable by its owner only.
add_lookup_address() {
  local lookup_port temporary
  lookup_port=$(velmora_free_port)
  (
    umask 077
    temporary=$(mktemp "$settings_dir/.dalmux.ini.XXXXXX")
    awk -v line="LookupAddress=127.0.0.1:$lookup_port" '
      { print }
      !done && tolower($0) ~ /^[ \t]*\[dalmux\][ \t\r]*$/ { print line; done = 1 }
      END { if (!done) { print "[dalmux]"; print line } }
    ' "$settings" >"$temporary"
    chmod 600 "$temporary"
    mv "$temporary" "$settings"
  )
  echo "Added the symbol lookup page's address (127.0.0.1:$lookup_port) to $settings."
}

if [ ! -e "$settings" ]; then
  write_settings
elif ! grep -qi "^[[:space:]]*lookupaddress[[:space:]]*=" "$settings"; then
  add_lookup_address
fi
if ! grep -qi "^[[:space:]]*startpath[[:space:]]*=[[:space:]]*$bin_dir/\?[[:space:]]*$" "$settings"; then
  echo "Note: $settings exists and is used as it is; its StartPath is not this build's bin/ folder."
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session," >&2
  echo "        or under a virtual display: xvfb-run ./run.sh" >&2
  exit 1
fi
exec "$bin_dir/velmora" "$@"
