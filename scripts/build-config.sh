# The one configuration of the main build folder, sourced by run.sh and test.sh: both configure it
# with the same options, so that either command builds on what the other one built (cmake keeps its
# options in the folder's cache, and a differing one would make the next build start over).

# Configures DIR (default: build) as an optimised build without assertions: what CI tests and what
# run.sh starts.
velmora_configure_build() {
  cmake -S . -B "${1:-build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
}
