#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a normal build (the game as
# it ships, Release), an AddressSanitizer + UndefinedBehaviorSanitizer build,
# and the fuzz harnesses (clang) over their seeds and kept inputs. The trees
# are the presets of CMakePresets.json, built with Ninja.
#
# Both cores stay busy: while one tree's tests run, the next tree builds at
# the lowest priority, so the tests keep the processor they need and the
# build takes what they leave (they wait on X, the network and child
# processes much of the time).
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
configure_preset test-normal
configure_preset test-asan
# The fuzz seeds come from the program folder the normal tree draws.
configure_preset fuzz -DQUILLORY_FUZZ_PROGRAM_DIR="$ROOT/build/test-normal/program"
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
# drawing threads only cost the suite processor time.
run_tests() {
  echo "== $1 tests"
  if env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 ALSOFT_DRIVERS=null \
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
build normal test-normal && normal_built=1

if [ $normal_built = 1 ]; then
  start_background asan test-asan
  run_tests normal test-normal || status=1
  finish_background asan && asan_built=1
else
  status=1
  build asan test-asan && asan_built=1
fi

# The fuzz harnesses (clang, libFuzzer) build while the sanitizer tests run.
if [ $normal_built = 1 ]; then
  start_background fuzz fuzz
  if [ $asan_built = 1 ]; then run_tests asan test-asan || status=1; fi
  finish_background fuzz && fuzz_built=1
fi
[ $asan_built = 1 ] || status=1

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
