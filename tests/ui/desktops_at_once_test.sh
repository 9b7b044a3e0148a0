#!/usr/bin/env bash
# Desktops started at the same moment (window tests run in parallel, beside other
# suites) each get a display of their own, served by their own Xvfb, and each window
# manager owns its screen once the start returns. A desktop keeps its state when its
# last client leaves: a server that reset then would refuse a client connecting
# meanwhile (a window manager starting while a test's xdotool comes and goes).
#   desktops_at_once_test.sh SOURCE-DIR
set -euo pipefail
servers=$1/tests/servers
work=$(mktemp -d /tmp/qx-desks-XXXX)
cleanup() {
  for i in 1 2 3 4; do "$servers/desktop-xvfb.sh" stop "$work/$i" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for i in 1 2 3 4; do "$servers/desktop-xvfb.sh" start "$work/$i" 320x240 --wm >/dev/null & done
wait
declare -A seen
for i in 1 2 3 4; do
  display=$(cat "$work/$i/display")
  [[ -z ${seen[$display]:-} ]] || { echo "FAIL: desktops $i and ${seen[$display]} share $display" >&2; exit 1; }
  seen[$display]=$i
  kill -0 "$(cat "$work/$i/xvfb.pid")" 2>/dev/null || { echo "FAIL: the Xvfb of desktop $i ended" >&2; exit 1; }
  DISPLAY=$display xdotool getdisplaygeometry | grep -qx '320 240' || { echo "FAIL: $display is not desktop $i's" >&2; exit 1; }
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    { echo "FAIL: no window manager owns $display when its start returns" >&2; exit 1; }
done
# A property set on a bare desktop's root window is still there after its client left.
"$servers/desktop-xvfb.sh" stop "$work/1" >/dev/null
"$servers/desktop-xvfb.sh" start "$work/1" 320x240 >/dev/null
export DISPLAY; DISPLAY=$(cat "$work/1/display")
xprop -root -f _QX_MARK 8s -set _QX_MARK kept
sleep 0.5
xprop -root _QX_MARK | grep -q '"kept"' || { echo "FAIL: $DISPLAY reset when its last client left" >&2; exit 1; }
echo "4 desktops, 4 displays, 4 window managers; a desktop outlives its clients"
