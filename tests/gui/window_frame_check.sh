#!/bin/bash
# The window under a real window manager (openbox on Xvfb): a normal application window that
# may be minimised and maximised, first shown in the middle of the screen, and minimised on
# request. Usage: window_frame_check.sh PROGRAM. Exit 77 (skipped) without the X tools.
set -u
PROGRAM=$1
for tool in xvfb-run openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
if [ -z "${ORVO_IN_XVFB:-}" ]; then
    ORVO_IN_XVFB=1 exec xvfb-run -a -s '-screen 0 1600x1000x24' "$0" "$@"
fi

TMP=$(mktemp -d)
trap 'kill $APP $WM 2>/dev/null; rm -rf "$TMP"' EXIT
mkdir -m 700 "$TMP/run"
export HOME=$TMP XDG_CONFIG_HOME=$TMP/config XDG_RUNTIME_DIR=$TMP/run
unset QT_QPA_PLATFORM
openbox >"$TMP/wm.log" 2>&1 &
WM=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.2; done
# openbox announces itself before it is ready: a window mapped in the next moments was left
# unmapped and unmanaged in about one run of ten on a busy machine.
sleep 1
"$PROGRAM" "$TMP/no-medium" >"$TMP/app.log" 2>&1 &
APP=$!
WID=
for _ in $(seq 100); do
    WID=$(xdotool search --onlyvisible --name 'オルボ' 2>/dev/null | head -1)
    [ -n "$WID" ] && xprop -id "$WID" _NET_WM_ALLOWED_ACTIONS | grep -q MINIMIZE && break
    sleep 0.2
done
fail() { echo "FAIL: $*"; cat "$TMP/app.log" "$TMP/wm.log"; exit 1; }
[ -n "$WID" ] || fail "no window"
ACTIONS=$(xprop -id "$WID" _NET_WM_ALLOWED_ACTIONS)
TYPE=$(xprop -id "$WID" _NET_WM_WINDOW_TYPE)
echo "$ACTIONS"; echo "$TYPE"
for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE CLOSE; do
    grep -q "_NET_WM_ACTION_$action" <<<"$ACTIONS" || fail "$action not allowed"
done
grep -q _NET_WM_WINDOW_TYPE_NORMAL <<<"$TYPE" || fail "not a normal window"
xprop -id "$WID" WM_TRANSIENT_FOR | grep -q 'not found' || fail "transient for another window"

eval "$(xdotool getwindowgeometry --shell "$WID")"
CX=$((X + WIDTH / 2)); CY=$((Y + HEIGHT / 2))
echo "centre $CX,$CY of 1600x1000"
# Within the height of a title bar of the middle.
[ $((CX - 800)) -le 40 ] && [ $((800 - CX)) -le 40 ] || fail "not centred horizontally"
[ $((CY - 500)) -le 40 ] && [ $((500 - CY)) -le 40 ] || fail "not centred vertically"

xdotool windowminimize "$WID"
for _ in $(seq 25); do xprop -id "$WID" WM_STATE | grep -q Iconic && break; sleep 0.2; done
xprop -id "$WID" WM_STATE | grep -q Iconic || fail "not minimised"
echo "PASS"
