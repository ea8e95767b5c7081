#!/usr/bin/env bash
# Runs the storage bench tests under Wine with the fault-test mounts in place (root),
# then releases the mounts. Build first: cmake --build build/win32
# Usage: tests/bench/run_storage_bench_tests.sh [extra GoogleTest arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."

base=${KV_MOUNT_BASE:-/tmp/kv_storage_mounts}
eval "$(tests/bench/prepare_storage_mounts.sh "$base")"
trap 'tests/bench/release_storage_mounts.sh "$base" >/dev/null' EXIT

export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
wine build/win32/kestrovan_bench_tests.exe --gtest_filter='Storage*' "$@"
