#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, run and test, when any is missing.
# Sourced by test.sh and run.sh; runs apt-get update only when something must be installed.
set -euo pipefail

velmora_packages=(
  g++ make cmake ninja-build pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev
  libgsf-1-dev libgsf-bin  # documents are compound files; the tests read and make them with gsf too
  libquantlib0-dev   # tests and benchmarks compare the pricing models with QuantLib
  lld                # links the many test programs faster than GNU ld
  qt6-base-dev libgl-dev   # the user interface (Qt 6 Widgets, Print Support)
  libxcb1-dev              # a held key is told from the X server's repeats by asking the server (xcb)
  fonts-dejavu-core        # the grids name Windows fonts; fontconfig substitutes these
  fonts-urw-base35         # tests print 3D charts in Nimbus Sans too, an Arial of other proportions than DejaVu's
  qt6-charts-dev libqt6opengl6-dev   # the 2D charts (Qt Charts, which needs Qt OpenGL)
  qt6-datavisualization-dev qt6-declarative-dev   # the 3D charts (its CMake package needs Qt Qml's)
  libgl1-mesa-dri          # software OpenGL for the 3D charts on a virtual display
  xvfb xauth               # the program's own window test runs under xvfb-run
  xdotool                  # automation tests answer the dialogs the program shows on their X server
  libqt6svg6               # the program's icon and toolbar images are SVGs
  dbus-daemon dbus-bin libglib2.0-bin   # automation tests: a bus per test, and gdbus/dbus-send as outside clients
  locales                  # locale sources: tests build a decimal-comma locale of their own in a temporary folder
)

velmora_install_deps() {
  local missing=()
  local pkg
  for pkg in "${velmora_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing missing packages: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
