#!/usr/bin/env bash
# Installs what the build and the bench need on a Debian 12 machine (run as root).
# Quick when everything is already there.
#   setup.sh           everything: the build, the tests, the bench under Wine, fuzzing
#   setup.sh release   only what make release needs: the module's build and the
#                      native build of the guide's checks (no Wine, no bench sources)
set -euo pipefail

# The module (MinGW) and the native unit tests that check the player's guide.
need_pkgs=(
  cmake ninja-build g++ make pkg-config python3 git
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  googletest libgtest-dev libbenchmark-dev libzydis-dev libimgui-dev
)

if [ "${1:-}" != release ]; then
  # The fuzzers, the bench under Wine and the pictures of the design page.
  need_pkgs+=(
    clang libclang-rt-14-dev xvfb xauth fonts-inter-variable libstb-dev graphviz
    wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
  )
  # Debian's imgui source for the bench's comparison under Wine (bench only).
  bash "$(dirname "$0")/fetch_imgui_source.sh"
fi

missing=()
for p in "${need_pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}; run 'make demo' or 'make test' as root once to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
