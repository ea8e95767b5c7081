#!/usr/bin/env bash
# Runs every fuzz target in build/fuzz for a bounded time with several workers and
# prints, per target, the executions and the findings. A finding (an input that
# broke a property, crashed or tripped a sanitizer) is kept under
# tests/fuzz/regressions/<target>/, where the unit tests replay it.
#
#   FUZZ_SECONDS  time per target (60)
#   FUZZ_JOBS     workers per target (4); the machine is shared, keep it modest
#   FUZZ_TARGETS  the targets to run, by name without "_fuzz" (all)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-4}
work="$root/build/fuzz-work"   # each target's grown corpus, kept between runs
kept_per_target=10             # findings copied into the tests; the rest stay in build/

# Inputs as long as the target's layout can use.
max_len() {
  case $1 in
    x86_decoder) echo 32 ;;
    trampoline) echo 48 ;;
    settings_profile) echo 300 ;;
    chat_command) echo 512 ;;
    login_classifier) echo 4600 ;;
    launch_arguments) echo 4700 ;;
    *) echo 4096 ;;
  esac
}

if [ -n "${FUZZ_TARGETS:-}" ]; then
  targets=$FUZZ_TARGETS
else
  targets=$(cd "$bin" && ls ./*_fuzz 2>/dev/null | sed 's|^\./||; s|_fuzz$||')
fi
[ -n "$targets" ] || { echo "fuzz: no targets in $bin"; exit 1; }

status=0
report=()
for t in $targets; do
  exe="$bin/${t}_fuzz"
  [ -x "$exe" ] || { echo "fuzz: no such target $t"; status=1; continue; }
  corpus="$work/$t"
  findings="$work/findings/$t"
  log="$work/logs/$t.log"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  seeds=()
  for d in "$root/tests/fuzz/corpus/$t" "$root/tests/fuzz/regressions/$t"; do
    [ -d "$d" ] && seeds+=("$d")
  done
  dict=()
  [ -f "$root/tests/fuzz/$t.dict" ] && dict=("-dict=$root/tests/fuzz/$t.dict")
  echo "== $t: $seconds s, $jobs workers"
  "$exe" -fork="$jobs" -ignore_crashes=1 -max_total_time="$seconds" -max_len="$(max_len "$t")" \
    -artifact_prefix="$findings/" -print_final_stats=1 "${dict[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  runs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  found=$(find "$findings" -type f | wc -l)
  if [ "$found" -gt 0 ]; then
    status=1
    mkdir -p "$root/tests/fuzz/regressions/$t"
    # The smallest first: they show the fault most plainly.
    find "$findings" -type f -printf '%s %p\n' | sort -n | head -n "$kept_per_target" | cut -d' ' -f2- |
      while read -r f; do cp "$f" "$root/tests/fuzz/regressions/$t/"; done
    # What the smallest one breaks, from a run of that input alone.
    smallest=$(find "$findings" -type f -printf '%s %p\n' | sort -n | head -n 1 | cut -d' ' -f2-)
    "$exe" "$smallest" 2>&1 | grep -m1 -e 'property broken' -e 'ERROR: AddressSanitizer' -e 'runtime error' \
      -e 'ERROR: libFuzzer' | cut -c1-300 | sed 's/^/   /'
  fi
  report+=("$(printf '%-18s %14s executions  %3d findings' "$t" "${runs:-0}" "$found")")
done

echo "== fuzz summary ($seconds s, $jobs workers per target; logs in build/fuzz-work/logs)"
printf '%s\n' "${report[@]}"
[ "$status" -eq 0 ] || echo "findings kept in tests/fuzz/regressions/<target>/; make test replays them"
exit $status
