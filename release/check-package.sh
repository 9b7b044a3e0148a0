#!/usr/bin/env bash
# Builds the Debian package from a clean build folder, checks it with lintian and
# appstreamcli, installs it with apt-get, starts both programs from the installed paths
# (the window on a private X desktop, with a screenshot), removes it again and checks
# that every file it installed is gone. Run by hand, as root (or with sudo); not part of
# `make test`.
#   release/check-package.sh            screenshot: build/package/installed-window.png
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d /tmp/qx-package-XXXX)
desktop="$work/desktop"
gui_pid=""
installed=""
cleanup() {
  [[ -n $gui_pid ]] && kill "$gui_pid" 2>/dev/null || true
  # A failed run leaves nothing installed, so that the next one can start.
  [[ -n $installed ]] && $sudo apt-get remove -y -qq quorvix >/dev/null 2>&1 || true
  [[ -e $desktop/display ]] && tests/servers/desktop-xvfb.sh stop "$desktop" || true
  rm -rf "$work"
}
trap cleanup EXIT
step() { printf '== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' quorvix 2>/dev/null | grep -q 'install ok installed'; then
  fail "quorvix is installed already: remove it first (apt-get remove quorvix)"
fi

step "build from a clean folder"
rm -rf build/package
make package >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "make package"; }
deb=$(ls build/package/quorvix_*.deb)
echo "$deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends

step "lintian"
lintian --tag-display-limit 0 "$deb" | tee "$work/lintian.txt" || true
grep -q '^E:' "$work/lintian.txt" && fail "lintian reports errors"

step "appstreamcli validate"
dpkg-deb -x "$deb" "$work/unpacked"
appstreamcli validate --no-net "$work"/unpacked/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$work"/unpacked/usr/share/applications/*.desktop

# Every file and link the package holds (folders are shared with other packages); names
# may hold blanks, so they come from the unpacked tree, one a line.
(cd "$work/unpacked" && find . ! -type d | sed 's/^\.//') >"$work/files.txt"
echo "$(wc -l <"$work/files.txt") files and links"

step "apt-get install $deb"
installed=1
$sudo apt-get install -y -qq "./$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
while read -r f; do [[ -e $f || -L $f ]] || fail "not installed: $f"; done <"$work/files.txt"

step "quorvix-cli version (installed)"
[[ $(command -v quorvix-cli) == /usr/bin/quorvix-cli ]] || fail "quorvix-cli is not /usr/bin/quorvix-cli"
QUORVIX_HOME="$work/home" quorvix-cli version | tee "$work/version.txt"
grep -q "^Quorvix	1\." "$work/version.txt" || fail "quorvix-cli version"
grep -q "^Filters	[0-9]" "$work/version.txt" || fail "the installed rule module was not found"
man -w quorvix-cli >/dev/null && man -w quorvix >/dev/null || fail "manual pages"

step "quorvix window (installed) on a private X desktop"
tests/servers/desktop-xvfb.sh start "$desktop" 1280x800 --wm
export DISPLAY
DISPLAY=$(cat "$desktop/display")
LANG=C.UTF-8 /usr/bin/quorvix --home "$work/gui-home" >"$work/gui.log" 2>&1 &
gui_pid=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --pid "$gui_pid" >/dev/null 2>&1 && break
  kill -0 "$gui_pid" 2>/dev/null || { cat "$work/gui.log"; fail "quorvix ended at start"; }
  sleep 0.2
done
xdotool search --onlyvisible --pid "$gui_pid" >/dev/null || { cat "$work/gui.log"; fail "no window"; }
sleep 1
tests/servers/desktop-xvfb.sh shot "$desktop" build/package/installed-window.png
echo "screenshot: build/package/installed-window.png"
kill -TERM "$gui_pid"
wait "$gui_pid" || fail "quorvix ended with $? on SIGTERM"
gui_pid=""

step "apt-get remove quorvix"
$sudo apt-get remove -y -qq quorvix >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "remove"; }
installed=""
left=0
while read -r f; do
  if [[ -e $f || -L $f ]]; then echo "left behind: $f"; left=1; fi
done <"$work/files.txt"
for d in /usr/lib/quorvix /usr/share/quorvix /usr/share/doc/quorvix; do
  [[ -e $d ]] && { echo "left behind: $d"; left=1; }
done
((left == 0)) || fail "files left after apt-get remove"
echo "PASSED: built, checked, installed, started and removed"
