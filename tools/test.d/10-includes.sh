#!/usr/bin/env bash
# Each source and each header of ours compiled on its own, syntax only: the
# batched build (ORV_UNITY) lets a source use a header that another source
# of its batch included, and a plain build that edits one file then fails.
# The tree is only configured (one compile command per source); its
# generated headers are made, nothing else.
# Called as: bash 10-includes.sh <repo-top> <jobs>
set -euo pipefail
top=$1
jobs=${2:-$(nproc)}
build=$top/build-includes

cmake -S "$top" -B "$build" -G Ninja -DORV_UNITY=OFF >/dev/null
ninja -C "$build" generated/StringTable.inc generated/ResourceTable.inc >/dev/null
python3 "$top/tools/check-includes.py" "$build" "$jobs"
