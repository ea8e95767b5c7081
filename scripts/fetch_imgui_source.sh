#!/usr/bin/env bash
# Fetches Debian's imgui source package (1.86) into build/imgui-src for the bench's
# Dear ImGui comparison under Wine (built into the stand-in game only, never into
# the module). Adds a deb-src line for the archive the machine already uses. Quick
# when the source is there; without root or network the comparison is left out.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/build/imgui-src"
[ -f "$dest/imgui-1.86/imgui.cpp" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: no imgui source (run as root once to fetch it); the Dear ImGui comparison under Wine is left out" >&2
  exit 0
fi
list=/etc/apt/sources.list.d/debian-src.sources
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  cat > "$list" <<'LIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
fi
mkdir -p "$dest"
(cd "$dest" && apt-get update -qq && apt-get source -qq --download-only imgui >/dev/null 2>&1 &&
   tar xf imgui_1.86+ds.orig.tar.xz) ||
  echo "setup: could not fetch the imgui source; the Dear ImGui comparison under Wine is left out" >&2
exit 0
