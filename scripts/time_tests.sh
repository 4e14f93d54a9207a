#!/usr/bin/env bash
# Times the test command as a new contributor meets it: a fresh clone of this
# repository (HEAD, or the commit given with --rev) in a scratch folder, then
# `bash scripts/test.sh` there. Every line the command prints is stamped; the
# lines "== <phase>" and "== <phase> done" mark the phases (a phase without
# its "done" line ends where the next one begins). Prints the total, each
# phase's span and share, and the test counts ctest gave.
#
#   bash scripts/time_tests.sh [--rev COMMIT] [--keep]
#
# The stamped log stays in the scratch folder's parent as time-tests-<rev>.log.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

rev=HEAD
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "time_tests: unknown option $1" >&2; exit 2 ;;
  esac
done

commit="$(git -C "$ROOT" rev-parse --verify "$rev^{commit}")" || exit 2
short="${commit:0:7}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillory-time.XXXXXX")"
log="$(dirname "$scratch")/time-tests-$short.log"
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT

echo "time_tests: commit $short, clone in $scratch, log in $log"
start=$EPOCHREALTIME
git clone -q --no-local "$ROOT" "$scratch/clone" && git -C "$scratch/clone" checkout -q "$commit" || exit 2
(
  cd "$scratch/clone" || exit 2
  # The clone counts as setup: it is part of what a new contributor waits for.
  printf '%s == clone\n%s == clone done\n' "$start" "$EPOCHREALTIME"
  bash scripts/test.sh 2>&1 | while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done
  printf '%s == exit %s\n' "$EPOCHREALTIME" "${PIPESTATUS[0]}"
) > "$log"
status=$(awk '$2 == "==" && $3 == "exit" { print $4 }' "$log" | tail -1)

awk -v t0="$start" '
  # First pass: which phases say when they are done.
  FNR == NR { if ($2 == "==" && $NF == "done") { n0 = $3; for (i = 4; i < NF; i++) n0 = n0 " " $i; explicit[n0] = 1 }; next }
  $2 == "==" && $3 != "exit" {
    name = $3; for (i = 4; i <= NF; i++) name = name " " $i
    if (name ~ / done$/) { sub(/ done$/, "", name); if (name in begin) end[name] = $1; next }
    # A phase without a "done" line of its own ends where the next one begins.
    for (p in begin) if (!(p in end) && !(p in explicit)) end[p] = $1
    if (!(name in begin)) { order[++n] = name; begin[name] = $1 }
    next
  }
  / tests passed, / { counts[++nc] = $0 }
  { last = $1 }
  END {
    for (p in begin) if (!(p in end)) end[p] = last
    total = last - t0
    printf "\n%-28s %9s %9s %7s\n", "phase", "from (s)", "took (s)", "share"
    for (i = 1; i <= n; i++) {
      p = order[i]; d = end[p] - begin[p]
      printf "%-28s %9.1f %9.1f %6.1f%%\n", p, begin[p] - t0, d, 100 * d / total
    }
    printf "%-28s %9s %9.1f   (%d min %02d s)\n", "total", "", total, int(total / 60), total % 60
    print ""
    for (i = 1; i <= nc; i++) { s = counts[i]; sub(/^[0-9.]+ /, "", s); print "ctest: " s }
  }' "$log" "$log"
# Phases may overlap when builds run side by side: shares then add up to more than 100 %.
echo "exit status of the test command: ${status:-unknown}"
exit "${status:-1}"
