#!/usr/bin/env bash
# Installs what is missing, checks that no file includes across a layer, builds Velmora and runs
# every test (those labelled gui3d one at a time, each under an X server of its own from xvfb-run with
# software OpenGL; those labelled dbus each on a session bus of its own from dbus-run-session with a
# temporary data folder); then builds the unit tests again under AddressSanitizer +
# UndefinedBehaviorSanitizer and the threading tests under ThreadSanitizer, and runs them. Exits
# non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/build-config.sh
velmora_install_deps

# A file that includes across a layer (the framework reaching the screens, the engine reaching Qt...)
# fails the run before anything is built.
echo "== include layers"
scripts/check-layers.sh

jobs=$(nproc)
configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
# The test programs of the given labels, as the configure step listed them.
test_targets() {  # test_targets DIR LABEL...
  local dir=$1; shift
  local label
  for label in "$@"; do
    [ -f "$dir/test-targets-$label.txt" ] && cat "$dir/test-targets-$label.txt"
  done
}

echo "== build and test"
# The configuration run.sh builds too (scripts/build-config.sh): each starts on what the other built.
velmora_configure_build build
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The sanitizer builds make only the test programs they run, at -O0 with line tables only.
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DVELMORA_SANITIZE=address -DVELMORA_BENCH=OFF
cmake --build build-asan -j "$jobs" --target $(test_targets build-asan unit threads)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "^(unit|threads)$"

echo "== threading tests under ThreadSanitizer"
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DVELMORA_SANITIZE=thread -DVELMORA_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target $(test_targets build-tsan threads)
# The auditing library is loaded before the sanitizer's runtime, whose thread-local storage (about
# 800 KB) then has to fit in the loader's reserve for later objects: the reserve is made that large.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" GLIBC_TUNABLES=glibc.rtld.optional_static_tls=1048576 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L "^threads$"
