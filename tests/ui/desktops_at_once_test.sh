#!/usr/bin/env bash
# Desktops started at the same moment (window tests run in parallel, beside other
# suites) each get a display of their own, served by their own Xvfb.
#   desktops_at_once_test.sh SOURCE-DIR
set -euo pipefail
servers=$1/tests/servers
work=$(mktemp -d /tmp/qx-desks-XXXX)
cleanup() {
  for i in 1 2 3 4; do "$servers/desktop-xvfb.sh" stop "$work/$i" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for i in 1 2 3 4; do "$servers/desktop-xvfb.sh" start "$work/$i" 320x240 >/dev/null & done
wait
declare -A seen
for i in 1 2 3 4; do
  display=$(cat "$work/$i/display")
  [[ -z ${seen[$display]:-} ]] || { echo "FAIL: desktops $i and ${seen[$display]} share $display" >&2; exit 1; }
  seen[$display]=$i
  kill -0 "$(cat "$work/$i/xvfb.pid")" 2>/dev/null || { echo "FAIL: the Xvfb of desktop $i ended" >&2; exit 1; }
  DISPLAY=$display xdotool getdisplaygeometry | grep -qx '320 240' || { echo "FAIL: $display is not desktop $i's" >&2; exit 1; }
done
echo "4 desktops, 4 displays"
