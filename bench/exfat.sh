#!/usr/bin/env bash
# P3 on exFAT through FUSE, as a medium on a USB stick is converted: the conversion beside the C
# rename floor (rename_floor) on the same volume, in paired rounds on fresh copies.
#
#   bench/exfat.sh [BUILD_DIR]      environment: ROUNDS (4), AREAS (100), PHOTOS (200)
#
# Needs root (a loop device and a FUSE mount), exfat-fuse and exfatprogs (make deps).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${ROUNDS:-4}
work=$(mktemp -d)
loop=
cleanup() {
    mountpoint -q "$work/mnt" && umount "$work/mnt" || true
    [ -n "$loop" ] && losetup -d "$loop" || true
    rm -rf "$work"
}
trap cleanup EXIT

truncate -s 3G "$work/exfat.img"
mkfs.exfat -q "$work/exfat.img" >/dev/null 2>&1 || mkfs.exfat "$work/exfat.img" >/dev/null
loop=$(losetup -f --show "$work/exfat.img")
mkdir "$work/mnt"
mount.exfat-fuse "$loop" "$work/mnt" >/dev/null
medium=$work/mnt/medium
"$build/bench/make_medium" "$medium" "${AREAS:-100}" "${PHOTOS:-200}"
rows=$("$build/src/cli/orvo-convert" inspect "$medium" --json | python3 -c 'import json,sys
seen, rows = set(), []
for d in json.load(sys.stdin)["deliverables"]:
    if d["areaNo"] not in seen:
        seen.add(d["areaNo"]); rows.append(str(d["row"]))
print(",".join(rows))')
echo "== P3 on exFAT (FUSE): rename_floor (A) vs orvo-convert convert --unmark (B), $rounds rounds"
python3 "$here/paired.py" "$medium" "$work/mnt/copy" "$rounds" \
    "$build/bench/rename_floor $work/mnt/copy >/dev/null" \
    "$build/src/cli/orvo-convert convert $work/mnt/copy --unmark $rows --yes >/dev/null"
