#!/usr/bin/env bash
# The version marking and the release's refusal, on a clone of the last commit:
# a clean tree is VERSION's text, a changed or an untracked file makes it
# "+dirty", and make release refuses a dirty tree before building anything.
# Prints "ok <case>" or "FAILED <case>" per case and ends with
# "release checks: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/kestrovan-release-checks.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0; failed=0
if ! git -C "$root" rev-parse --verify -q HEAD >/dev/null; then
  echo "release checks: 0 passed, 0 failed (not a git checkout: nothing to clone)"
  exit 0
fi

check() {  # check <case> <command...>
  local name=$1; shift
  if "$@"; then echo "ok $name"; passed=$((passed + 1)); else echo "FAILED $name"; failed=$((failed + 1)); fi
}

clone="$work/clone"
git clone -q --no-hardlinks --no-checkout "$root" "$clone"
git -C "$clone" checkout -q --detach "$(git -C "$root" rev-parse HEAD)"
version=$(head -n 1 "$clone/VERSION" | tr -d '[:space:]')
header="$work/kv_version_header.h"

version_text() {
  cmake -DKV_SOURCE_DIR="$clone" -DKV_VERSION_HEADER="$header" -P "$clone/cmake/version.cmake" &&
    sed -n 's/^#define KV_VERSION_TEXT "\(.*\)"$/\1/p' "$header"
}
is_version() { [ "$(version_text)" = "$1" ]; }

check "a clean tree is $version" is_version "$version"
echo "changed" >> "$clone/README.md"
check "a changed file makes $version+dirty" is_version "$version+dirty"

refused() {  # refused <file named in the message>
  local out
  out=$(bash "$clone/scripts/release.sh" 2>&1)
  local status=$?
  [ $status -ne 0 ] && grep -q "refused, the tree has uncommitted changes" <<<"$out" &&
    grep -q "$1" <<<"$out" && [ ! -e "$clone/dist" ] && [ ! -e "$clone/build/release" ]
}
check "make release refuses a changed tree and builds nothing" refused README.md

git -C "$clone" checkout -q -- README.md
check "the tree is clean again" is_version "$version"
touch "$clone/src/new_file.cpp"
check "an untracked file makes $version+dirty" is_version "$version+dirty"
check "make release refuses an untracked file" refused src/new_file.cpp
rm "$clone/src/new_file.cpp"

mark_unchanged() {  # the header is not rewritten when its text stays: no rebuild
  version_text >/dev/null && touch -d '2000-01-01' "$header" && version_text >/dev/null &&
    [ "$(date -r "$header" +%Y)" = 2000 ]
}
check "an unchanged version leaves the header alone" mark_unchanged

echo "release checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
