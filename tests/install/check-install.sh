#!/bin/sh
# check-install.sh BUILD_DIR APP_ID SIZE... : installs the build into a temporary prefix and checks
# that the programs run from there and that the launcher, its icons and the metadata are in place
# and consistent (icon sizes as named, desktop file and metadata valid where installed).
set -eu
build=$1 id=$2
shift 2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvo-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
fail() { echo "FAIL: $*"; status=1; }

for f in bin/OrvoImageConverter bin/orvo-convert libexec/orvo-image-converter/orvo-pdf-preview; do
  [ -x "$prefix/$f" ] || fail "$f missing or not executable"
done
"$prefix/bin/orvo-convert" --help >/dev/null || fail "installed orvo-convert --help failed"

share=$prefix/share
for f in applications/$id.desktop metainfo/$id.metainfo.xml icons/hicolor/scalable/apps/$id.svg; do
  [ -s "$share/$f" ] || fail "share/$f missing"
done
for size in "$@"; do
  png=$share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -s "$png" ]; then fail "${size}x${size} icon missing"; continue; fi
  # PNG signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [ "${header%"${header#????????????????}"}" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  want=$(printf '%08x%08x' "$size" "$size")
  [ "${header#????????????????????????????????}" = "$want" ] || fail "$png is not ${size}x${size}"
done

grep -qx "Exec=OrvoImageConverter %f" "$share/applications/$id.desktop" ||
  fail "launcher does not start OrvoImageConverter"
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "launcher names another icon"

if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$share/applications/$id.desktop" || fail "installed launcher invalid"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate-tree --no-net --strict "$prefix" || fail "installed tree invalid"
fi
[ "$status" -eq 0 ] && echo "installed tree complete: $prefix"
exit "$status"
