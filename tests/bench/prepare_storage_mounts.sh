#!/usr/bin/env bash
# Mounts the folders of the storage fault tests under BASE (run as root):
#   BASE/ro    a read-only tmpfs holding a good vault
#   BASE/full  a 64 KiB tmpfs the tests fill up
# Prints the export lines for the bench tests. Undo with release_storage_mounts.sh.
# Usage: eval "$(tests/bench/prepare_storage_mounts.sh /tmp/kv_mounts)"
set -euo pipefail

base=${1:?usage: prepare_storage_mounts.sh BASE_DIR}
mkdir -p "$base/ro" "$base/full"
base=$(cd "$base" && pwd)

if ! mountpoint -q "$base/ro"; then
  mount -t tmpfs -o size=1m tmpfs "$base/ro"
  printf '%s\r\n' \
    '# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)' \
    'S|ro.example.ro:7777|Read Only RP|198.51.100.4:7777' \
    'A|Keeper|1|0|01000000D08C9DDF0115D1118C7A00C04FC297EB' > "$base/ro/Kestrovan.vault"
  mount -o remount,ro "$base/ro"
fi
if ! mountpoint -q "$base/full"; then
  mount -t tmpfs -o size=64k tmpfs "$base/full"
fi

echo "export KV_RO_DIR=$base/ro"
echo "export KV_FULL_DIR=$base/full"
