# Sourced by the scripts that build a tree of CMakePresets.json:
#   configure_preset NAME [cmake arguments...]
# configures build/NAME from its preset. A tree another generator made (the
# Makefiles of older checkouts) is removed first: CMake cannot switch
# generators in place. A changed compiler it handles itself, starting the
# cache anew.
configure_preset() {
  local name="$1"; shift
  local cache="build/$name/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    rm -rf "build/$name"
  fi
  cmake --preset "$name" "$@" >/dev/null
}
