#!/usr/bin/env bash
# Mounts the folders of the storage fault tests under BASE (run as root):
#   BASE/ro      a read-only tmpfs holding a good vault
#   BASE/full    a 64 KiB tmpfs the tests fill up
#   BASE/module  a plain folder a test copies Kestrovan.asi into; ro and full each hold
#                a link Kestrovan.asi to it, so the game can load the module from a
#                read-only or a full folder, where the module keeps its files
# Prints the export lines for the bench tests. Undo with release_storage_mounts.sh.
# Usage: eval "$(tests/bench/prepare_storage_mounts.sh /tmp/kv_mounts)"
set -euo pipefail

base=${1:?usage: prepare_storage_mounts.sh BASE_DIR}
mkdir -p "$base/ro" "$base/full" "$base/module"
base=$(cd "$base" && pwd)
module_link=$base/module/Kestrovan.asi

if ! mountpoint -q "$base/ro"; then
  mount -t tmpfs -o size=1m tmpfs "$base/ro"
  printf '%s\r\n' \
    '# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)' \
    'S|ro.example.ro:7777|Read Only RP|198.51.100.4:7777' \
    'A|Keeper|1|0|01000000D08C9DDF0115D1118C7A00C04FC297EB' > "$base/ro/Kestrovan.vault"
  ln -s "$module_link" "$base/ro/Kestrovan.asi"
  mount -o remount,ro "$base/ro"
elif [ ! -L "$base/ro/Kestrovan.asi" ]; then
  # Left mounted by an earlier run that had no module link.
  mount -o remount,rw "$base/ro"
  ln -s "$module_link" "$base/ro/Kestrovan.asi"
  mount -o remount,ro "$base/ro"
fi
if ! mountpoint -q "$base/full"; then
  mount -t tmpfs -o size=64k tmpfs "$base/full"
fi
[ -L "$base/full/Kestrovan.asi" ] || ln -s "$module_link" "$base/full/Kestrovan.asi"

echo "export KV_RO_DIR=$base/ro"
echo "export KV_FULL_DIR=$base/full"
echo "export KV_MODULE_SLOT=$base/module"
