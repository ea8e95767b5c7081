#!/usr/bin/env bash
# Runs a command with the project's Wine prefix and a private headless X server.
#   scripts/with_wine.sh BUILD_DIR COMMAND...
set -euo pipefail
build_dir=$(realpath "$1"); shift

export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win32

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: creating prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi

# Xvfb picks a free display and writes its number to the pipe; its screen is as large
# as the largest game the bench plays (3840x2160), so the pointer goes where a test puts it.
exec 3< <(Xvfb -displayfd 1 -screen 0 3840x2160x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r xvfb_line <&3   # "pid N"
xvfb_pid=${xvfb_line#pid }
read -r display <&3 || true
if [ -z "${display:-}" ]; then echo "wine: Xvfb did not start" >&2; exit 1; fi
export DISPLAY=":$display"

cleanup() { kill "$xvfb_pid" 2>/dev/null || true; wineserver -k 2>/dev/null || true; }
trap cleanup EXIT

status=0
"$@" || status=$?
exit $status
