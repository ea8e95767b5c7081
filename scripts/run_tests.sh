#!/usr/bin/env bash
# Runs every test: the native unit tests, the bench tests under Wine, then the
# release checks (a scratch clone; the release build itself is make release).
# Ends with one summary line "tests: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native="$root/build/native"
win="$root/build/win32"
logs="$root/build/test-logs"
mkdir -p "$logs"

passed=0; failed=0; status=0

# Adds the counts of a GoogleTest log to the totals.
count() {
  local log=$1 p f
  p=$(grep -Eo '^\[  PASSED  \] [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1)
  # Each failed test by name: with --gtest_brief=1 GoogleTest prints no "listed below" summary.
  f=$(grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | awk '{print $4}' | sort -u | wc -l)
  passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0}))
}

echo "== native unit tests"
if ! "$native/kestrovan_unit_tests" --gtest_brief=1 2>&1 | tee "$logs/unit.log"; then status=1; fi
count "$logs/unit.log"

if [ -x "$root/tests/bench/prepare_storage_mounts.sh" ] && [ "$(id -u)" -eq 0 ]; then
  eval "$("$root/tests/bench/prepare_storage_mounts.sh" "$root/build/mounts")" || true
fi

echo "== bench tests (Wine)"
export KESTROVAN_ASI="$win/Kestrovan.asi"
if ! "$root/scripts/with_wine.sh" "$root/build" wine "$win/kestrovan_bench_tests.exe" --gtest_brief=1 2>&1 \
     | tr -d '\r' | tee "$logs/bench.log"; then status=1; fi
count "$logs/bench.log"
grep -q '^\[  PASSED  \]\|^\[  FAILED  \]' "$logs/bench.log" || { echo "bench tests did not finish"; status=1; failed=$((failed + 1)); }

if [ -x "$root/tests/bench/release_storage_mounts.sh" ] && [ "$(id -u)" -eq 0 ]; then
  "$root/tests/bench/release_storage_mounts.sh" "$root/build/mounts" || true
fi

echo "== release checks (version marking, make release on a dirty tree)"
if ! bash "$root/tests/release/release_checks.sh" 2>&1 | tee "$logs/release.log"; then status=1; fi
r=$(grep -Eo '^release checks: [0-9]+ passed, [0-9]+ failed' "$logs/release.log" | grep -Eo '[0-9]+')
if [ -n "$r" ]; then
  passed=$((passed + $(sed -n 1p <<<"$r"))); failed=$((failed + $(sed -n 2p <<<"$r")))
else
  echo "release checks did not finish"; status=1; failed=$((failed + 1))
fi

[ "$failed" -eq 0 ] || status=1
echo "tests: $passed passed, $failed failed"
exit $status
