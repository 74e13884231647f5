#!/bin/sh
# check-package.sh BUILD_DIR APP_ID : makes the Debian package into a temporary folder and checks
# that it depends on the libraries and data the programs need and holds the programs and the
# launcher. Exits 77 (skipped) without the Debian packaging tools.
set -eu
build=$1 id=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
out=$(mktemp -d "${TMPDIR:-/tmp}/orvo-package.XXXXXX")
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
set -- "$out"/orvo-image-converter_*.deb
[ -f "$1" ] || { echo "FAIL: no package made"; exit 1; }
deb=$1

status=0
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for pkg in libqt6core6 libqt6gui6 libqt6widgets6 libqt6pdf6 libxml2 libutf8proc2 \
  qt6-translations-l10n fonts-noto-cjk; do
  echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep -qx "$pkg" ||
    { echo "FAIL: Depends lacks $pkg"; status=1; }
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/OrvoImageConverter ./usr/bin/orvo-convert \
  ./usr/libexec/orvo-image-converter/orvo-pdf-preview \
  ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml; do
  echo "$files" | grep -qx "$f" || { echo "FAIL: package lacks $f"; status=1; }
done
exit "$status"
