# Sourced by the scripts that build a tree of CMakePresets.json:
#   configure_preset NAME [cmake arguments...]
# configures build/NAME from its preset. A tree that another generator or
# another compiler made (the Makefiles and GCC sanitizer tree of older
# checkouts) is removed first: CMake cannot switch either in place.
configure_preset() {
  local name="$1"; shift
  local cache="build/$name/CMakeCache.txt"
  local compiler
  compiler="$(sed -n 's/.*"CMAKE_CXX_COMPILER": *"\([^"]*\)".*/\1/p' <(
    awk -v n="\"$name\"" '$0 ~ "\"name\": *" n {on = 1} on && /^    }/ {exit} on' CMakePresets.json))"
  if [ -f "$cache" ]; then
    if ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" ||
       { [ -n "$compiler" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$compiler\$" "$cache"; } ||
       { [ -z "$compiler" ] && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$cache"; }; then
      rm -rf "build/$name"
    fi
  fi
  cmake --preset "$name" "$@" >/dev/null
}
