#!/usr/bin/env bash
# make release: dist/Kestrovan-<version>.zip and dist/SHA256SUMS from the last
# commit. The module is built twice, from two clones in two folders, one after the
# other; both builds and both archives must be the same bytes, and the player's
# guide must pass its checks against the module, or nothing is written to dist/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-4}

if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
  echo "release: refused, the tree has uncommitted changes (a release is built only from a commit):" >&2
  git status --short >&2
  echo "release: commit or stash them, then run 'make release' again" >&2
  exit 1
fi

version=$(head -n 1 VERSION | tr -d '[:space:]')
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
archive_name="Kestrovan-$version.zip"
echo "release: Kestrovan $version from commit $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"

first="$root/build/release"
second=$(mktemp -d /tmp/kestrovan-second-build.XXXXXX)
trap 'rm -rf "$second"' EXIT
rm -rf "$first"
mkdir -p "$first"

# Clones the commit into $1/src, builds the module in $1/build and packs the
# player's archive as $1/$archive_name.
build_in() {
  local folder=$1 src=$1/src out=$1/build
  git clone -q --no-hardlinks --no-checkout "$root" "$src"
  git -C "$src" checkout -q --detach "$commit"
  cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$out" --target Kestrovan -j "$jobs" >/dev/null
  if ! grep -qx "#define KV_VERSION_TEXT \"$version\"" "$out/generated/kv_version_header.h"; then
    echo "release: the build in $folder is not marked $version:" >&2
    cat "$out/generated/kv_version_header.h" >&2
    exit 1
  fi
  # The module at the top, to unpack into the game folder; the guide and the
  # licences in a folder of the module's own, so no other mod's file is replaced.
  python3 "$src/scripts/release_archive.py" pack "$folder/$archive_name" \
    "Kestrovan.asi=$out/Kestrovan.asi" \
    "Kestrovan/README-Kestrovan.txt=$src/docs/README-Kestrovan.txt" \
    "Kestrovan/LICENSE.txt=$src/LICENSE.txt" \
    "Kestrovan/Inter-LICENSE.txt=$src/assets/Inter-LICENSE.txt"
}

hash_of() { sha256sum "$1" | cut -d ' ' -f 1; }

echo "release: first build in $first"
build_in "$first"
echo "release: second build in $second"
build_in "$second"

module_a=$(hash_of "$first/build/Kestrovan.asi")
module_b=$(hash_of "$second/build/Kestrovan.asi")
archive_a=$(hash_of "$first/$archive_name")
archive_b=$(hash_of "$second/$archive_name")
echo "release: Kestrovan.asi   first  $module_a"
echo "release: Kestrovan.asi   second $module_b"
echo "release: $archive_name first  $archive_a"
echo "release: $archive_name second $archive_b"
if [ "$module_a" != "$module_b" ] || [ "$archive_a" != "$archive_b" ]; then
  echo "release: the two builds differ; nothing written to dist/" >&2
  cmp -l "$first/build/Kestrovan.asi" "$second/build/Kestrovan.asi" | head -20 >&2 || true
  exit 1
fi
echo "release: both builds are the same bytes"

# The guide in the archive must agree with this module: its checks, from the same clone.
echo "release: checking the player's guide against the module"
cmake -S "$first/src" -B "$first/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$first/native" --target kestrovan_unit_tests -j "$jobs" >/dev/null
if ! "$first/native/kestrovan_unit_tests" --gtest_brief=1 --gtest_filter='PlayerGuide*:DiagnosticLog*' \
     > "$first/guide-check.log" 2>&1; then
  cat "$first/guide-check.log" >&2
  echo "release: the player's guide does not agree with the module; nothing written to dist/" >&2
  exit 1
fi
grep -E '^\[  PASSED  \]' "$first/guide-check.log" | sed 's/^/release: guide check /'

mkdir -p "$root/dist"
cp "$first/$archive_name" "$root/dist/$archive_name"
(cd "$root/dist" && sha256sum "$archive_name" > SHA256SUMS)
echo "release: wrote dist/$archive_name and dist/SHA256SUMS"
python3 "$root/scripts/release_archive.py" list "$root/dist/$archive_name"
echo "release: dist/SHA256SUMS"
cat "$root/dist/SHA256SUMS"
