#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a normal build (the game as
# it ships, Release, GCC), an AddressSanitizer + UndefinedBehaviorSanitizer
# build (clang) and the fuzz harnesses (clang) over their seeds and kept inputs. The trees
# are the presets of CMakePresets.json, built with Ninja.
#
# Both cores stay busy: the sanitizer tree builds at the lowest priority from
# the start, beside the normal build and then the normal tests, and the fuzz
# tree beside the sanitizer tests. What runs in front keeps the processor it
# needs; the background build takes what it leaves (a build's serial steps,
# tests waiting on X, the network and child processes).
#
# GL tests draw on Mesa inside a virtual X screen of 1024 x 768 x 24. The
# server never resets: by default it resets whenever its last client leaves,
# and a test connecting at that moment was refused (parallel tests come and go
# all the time).
#
# Each phase is announced as "== <phase>" and "== <phase> done" (the lines
# scripts/time_tests.sh reads).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

JOBS="${JOBS:-$(nproc)}"
status=0
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

echo "== setup"
bash scripts/setup.sh
echo "== setup done"

echo "== configure"
. scripts/preset.sh
configure_preset test-normal & normal_pid=$!
configure_preset test-asan & asan_pid=$!
# The fuzz seeds come from the program folder the normal tree draws.
configure_preset fuzz -DQUILLORY_FUZZ_PROGRAM_DIR="$ROOT/build/test-normal/program" & fuzz_pid=$!
for pid in $normal_pid $asan_pid $fuzz_pid; do
  if ! wait "$pid"; then echo "== configure failed"; exit 1; fi
done
echo "== configure done"

# build TREE: in the foreground, its output as it comes.
build() {
  echo "== $1 build"
  if cmake --build "build/$2" -j "$JOBS"; then
    echo "== $1 build done"
  else
    echo "== $1 build failed"
    return 1
  fi
}

# Starts building a tree in the background at the lowest priority; its output
# is kept and shown by finish_background.
background_pid=
start_background() {
  echo "== $1 build"
  ( if nice -n 19 cmake --build "build/$2" -j "$JOBS" >"$logs/$1.log" 2>&1; then
      echo "== $1 build done"
    else
      echo "== $1 build failed"
      exit 1
    fi ) &
  background_pid=$!
}
finish_background() {
  local ok=0
  wait "$background_pid" || ok=1
  echo "-- output of the $1 build:"
  cat "$logs/$1.log"
  return $ok
}

# Mesa's software renderer, OpenAL-soft without a sound card. llvmpipe draws
# on the test's own thread: ctest already runs tests side by side, and its
# drawing threads only cost the suite processor time. The virtual screen has
# no desktop session, and libdbus is told so: otherwise SDL's attempt to reach
# a session bus leaves a block that LeakSanitizer has to match against its
# suppressions, starting a symbolizer in every program that draws.
run_tests() {
  echo "== $1 tests"
  if env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled: \
       ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
       ctest --test-dir "build/$2" --output-on-failure -j "$JOBS"; then
    echo "== $1 tests done"
  else
    echo "== $1 tests done"
    echo "-- $1 tests: some failed (listed above)"
    return 1
  fi
}

normal_built=0
asan_built=0
fuzz_built=0
# The sanitizer tree builds from the start, taking what the normal build and
# then the normal tests leave.
start_background asan test-asan
build normal test-normal && normal_built=1
if [ $normal_built = 1 ]; then run_tests normal test-normal || status=1; else status=1; fi
finish_background asan && asan_built=1

[ $asan_built = 1 ] || status=1

# The fuzz harnesses (clang, libFuzzer) build while the sanitizer tests run;
# their seeds come from the normal tree's program folder.
if [ $normal_built = 1 ]; then start_background fuzz fuzz; fi
if [ $asan_built = 1 ]; then run_tests asan test-asan || status=1; fi
if [ $normal_built = 1 ]; then finish_background fuzz && fuzz_built=1; fi

# Every seed and kept regression input once.
if [ $fuzz_built = 1 ]; then
  echo "== fuzz regression pass"
  if ctest --test-dir build/fuzz --output-on-failure -j "$JOBS"; then
    echo "== fuzz regression pass done"
  else
    status=1
  fi
else
  status=1
fi
exit $status
