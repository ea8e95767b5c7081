#!/usr/bin/env bash
# Unmounts what prepare_storage_mounts.sh mounted under BASE.
# Usage: tests/bench/release_storage_mounts.sh /tmp/kv_mounts
set -euo pipefail

base=${1:?usage: release_storage_mounts.sh BASE_DIR}
for dir in "$base/ro" "$base/full"; do
  if mountpoint -q "$dir"; then umount "$dir"; fi
done
echo "unset KV_RO_DIR KV_FULL_DIR KV_MODULE_SLOT"
