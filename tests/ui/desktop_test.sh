#!/usr/bin/env bash
# The real quorvix on a private X desktop (Xvfb and a window manager), driven with the
# keyboard through xdotool: a fresh home comes up complete after the first-use wizard
# (with the add-account dialog and the friend import it opens), a second start on the same
# home is refused with exit code 1, a start-up password is asked for and cancelling it
# ends with exit code 3, Ctrl+K checks a local Dovecot while screenshots are taken
# before, during and after (left in SHOTS for a person to look at), and with a tray the
# program starts hidden in it, comes back on a click, hides in it when minimised (its
# menu working and new mail prompted there) and ends on SIGTERM.
#   desktop_test.sh QUORVIX QUORVIX-CLI SOURCE-DIR SHOTS
set -euo pipefail
quorvix=$1 cli=$2 source=$3 shots=$4
servers=$source/tests/servers
. "$servers/lib.sh"

work=$(mktemp -d /tmp/qx-desk-XXXX)
chmod 755 "$work"
mkdir -p "$shots"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  "$servers/pop3-dovecot.sh" stop "$work/pop3" >/dev/null 2>&1 || true
  "$servers/desktop-xvfb.sh" stop "$work/x" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  shot failure 2>/dev/null || true
  # What each start still shows, and which window has the focus, tell a step's keys that
  # went astray from a program that hung.
  local p w
  for p in "${pids[@]}"; do
    kill -0 "$p" 2>/dev/null || continue
    printf 'quorvix %s shows:' "$p" >&2
    for w in $(xdotool search --onlyvisible --pid "$p" 2>/dev/null); do printf ' %s "%s"' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)" >&2; done
    echo >&2
  done
  echo "active window: $(xdotool getactivewindow 2>/dev/null || echo none)" >&2
  alive "$(cat "$work/x/wm.pid" 2>/dev/null)" || echo "the window manager has ended" >&2
  [[ -f $work/quorvix.log ]] && tail -n 20 "$work/quorvix.log" >&2
  exit 1
}
"$servers/desktop-xvfb.sh" start "$work/x" 1280x800 --wm >/dev/null
export DISPLAY; DISPLAY=$(cat "$work/x/display")
unset QT_QPA_PLATFORM
export LC_ALL=C.UTF-8
# A sanitizer build reports leaks at exit as a failure; the exit codes are what is tested.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# start HOME: quorvix in the background; its pid in $started.
# The program runs in a Chinese locale, as its users do.
# HOME is private, so that no mail client of the machine's user is found.
start() {
  env -u LC_ALL LANG=zh_CN.UTF-8 HOME="$work" "$quorvix" --home "$1" >>"$work/quorvix.log" 2>&1 &
  started=$!; pids+=("$started")
}
# window PID: the id of a visible window of the process, waiting up to 30 s.
window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -1) && [[ -n $id ]] && { echo "$id"; return; }
    kill -0 "$1" 2>/dev/null || fail "quorvix $1 ended before showing a window"
    sleep 0.1
  done
  fail "no window of quorvix $1"
}
# named PID TITLE: the id of a visible window of the process whose title has TITLE.
# xdotool's own name match takes a window without WM_NAME (the tray icon's) for any
# name, so the title is read back.
named() {
  local id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --pid "$1" --name "$2" 2>/dev/null); do
      xdotool getwindowname "$id" 2>/dev/null | grep -qE "$2" && { echo "$id"; return; }
    done
    kill -0 "$1" 2>/dev/null || fail "quorvix $1 ended before showing \"$2\""
    sleep 0.1
  done
  fail "no window \"$2\" of quorvix $1"
}
# ends PID CODE: the process ends within 60 s with that exit code.
ends() {
  local code=0
  for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "quorvix $1 did not end"
  wait "$1" || code=$?
  # Its pid is free now: the clean-up must not signal whoever gets it next.
  local p rest=()
  for p in "${pids[@]}"; do [[ $p == "$1" ]] || rest+=("$p"); done
  pids=("${rest[@]}")
  [[ $code == "$2" ]] || fail "quorvix $1 ended with $code, not $2"
}
# keys WINDOW KEY...: the keys typed into that window once it is the active one.
keys() {
  local id=$1; shift
  for _ in $(seq 100); do
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    [[ $(xdotool getactivewindow 2>/dev/null) == "$id" ]] && { xdotool key --delay 80 "$@"; return; }
    sleep 0.1
  done
  fail "window $id ($(xdotool getwindowname "$id" 2>/dev/null)) never became active for $*"
}
shot() { "$servers/desktop-xvfb.sh" shot "$work/x" "$shots/$1.png"; }
visible() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }
titles() { for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do printf ' "%s"' "$(xdotool getwindowname "$w")"; done; }
# quit PID WINDOW: 文件 > 退出 in that main window; the E waits for the menu to show, as
# a key typed before it would go to the window underneath.
quit() {
  local before; before=$(visible "$1")
  keys "$2" alt+f
  for _ in $(seq 100); do (( $(visible "$1") > before )) && { xdotool key e; return; }; sleep 0.1; done
  fail "the 文件 menu of quorvix $1 did not open"
}

# A home nobody set up opens with the first-use wizard: nothing to import here, so the
# add-account dialog opens (cancelled, and no more accounts), then the friend import
# (cancelled), then the finish page; the main window follows.
home=$work/fresh
start "$home"; first=$started
wizard=$(named "$first" 导入向导)
shot first-use-welcome
keys "$wizard" Return
keys "$(named "$first" 添加邮件帐户)" Escape
keys "$(named "$first" 询问)" Escape
keys "$(named "$first" 导入朋友邮件地址)" Escape
sleep 0.5; shot first-use-finish
keys "$wizard" Return
main=$(named "$first" '^Quorvix$')
for f in Data/Accounts.dat Data/Countries.dat Data/HtmlFormatMail.txt \
         "Data/Complaints/Standard user complaint.txt"; do
  [[ -f $home/$f ]] || fail "a fresh home lacks $f"
done
shot fresh-home

# SIGTERM while the first-use wizard waits (a logout) ends the start cleanly.
start "$work/fresh-term"; early=$started
named "$early" 导入向导 >/dev/null
kill -TERM "$early"
ends "$early" 0

# A second start on the same home: string 1367, exit code 1.
start "$home"; second=$started
box=$(window "$second")
shot second-instance
keys "$box" Return
ends "$second" 1
quit "$first" "$main"
ends "$first" 0

# A start-up password is asked for; cancel ends with exit code 3.
printf 'open sesame\n' | "$cli" --home "$home" password set >/dev/null
start "$home"; locked=$started
login=$(window "$locked")
shot login
keys "$login" Escape
ends "$locked" 3
printf '\n' | "$cli" --home "$home" password set >/dev/null

# Ctrl+K against a local Dovecot holding a dozen messages.
messages=()
for n in 0035 0009 0037 0011 0039 0013 0045 0014 0028 0075 0029 0102; do
  messages+=("$source/tests/data/corpus/$n.eml")
done
port=$(free_port)
"$servers/pop3-dovecot.sh" start "$work/pop3" "$port" "$(free_port)" demo secret "${messages[@]}" >/dev/null
home=$work/mail
qx() { "$cli" --home "$home" "$@" >/dev/null; }
printf 'secret\n' | qx account add --name Demo --host 127.0.0.1 --port "$port" --user demo --password-stdin \
  --read-mode 3 --email demo@example.com
qx filters add --type 1 --condition 1 --value refinance --action 3
qx filters add --type 1 --condition 1 --value warez --action 2
qx filters add --type 1 --condition 2 --value guaranteed --action 1
qx filters add --type 1 --condition 1 --value 'verify your account' --action 3
qx friends add robin.hill@baesystems.com
qx friends add --domain DeepEddy.Com
qx settings set ShowFolderOnStartup 1
start "$home"; checker=$started
main=$(window "$checker")
sleep 1; shot check-before
keys "$main" ctrl+k
sleep 0.4; shot check-during
uidl=$home/Data/Mail/Uidl1.dat
for _ in $(seq 600); do
  [[ -f $uidl ]] && (( $(date +%s) - $(stat -c %Y "$uidl") >= 2 )) && break
  sleep 0.1
done
sleep 1; shot check-after
quit "$checker" "$main"
ends "$checker" 0
list=$("$cli" --home "$home" messages list)
inbox=$(awk -F'\t' '$3 == 0' <<<"$list" | wc -l)
killed=$(awk -F'\t' '$3 == 2' <<<"$list" | wc -l)
[[ $inbox == 10 && $killed == 2 ]] || fail "stored $inbox in the inbox and $killed killed, not 10 and 2"

# With a tray: start-minimised shows only the icon, a click on it brings the window
# back; the minimise button hides it in the tray (withdrawn, no task-bar button), where
# the tray menu's 选项 works, a batch with new mail shows the prompt, and a click on the
# icon brings the window back; the close box hides it again, and SIGTERM ends the program.
"$servers/desktop-xvfb.sh" stop "$work/x" >/dev/null
"$servers/desktop-xvfb.sh" start "$work/x" 1280x800 --wm --tray >/dev/null
DISPLAY=$(cat "$work/x/display")
# The program asks for the tray once, at start: wait until the tray host has a window.
for _ in $(seq 100); do xdotool search --classname trayer >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
# waits up to 10 s for the process to have N visible windows (the icon is one); WHEN
# names the step for a failure.
shows() { for _ in $(seq 100); do [[ $(visible "$1") == "$2" ]] && return; sleep 0.1; done
          fail "quorvix $1 shows $(visible "$1") windows ($(titles "$1") ), not $2, $3"; }
# managed PID: the visible main window of the process. The tray icon's window has the
# same _NET_WM_NAME and class, but the tray host embeds it: only a window the window
# manager manages has WM_STATE.
managed() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" --name '^Quorvix$' 2>/dev/null); do
    [[ $(xdotool getwindowname "$id" 2>/dev/null) == Quorvix ]] &&
      xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' && { echo "$id"; return; }
  done
  fail "quorvix $1 has no main window on the desktop"
}
icon() { xdotool mousemove 1268 788 click "$1"; }
# tray KEY: the icon's menu, and the item of that access key.
tray() { icon 3; sleep 0.5; xdotool key "$1"; }
qx settings set MinimizeOnStartup 1
start "$home"; tray=$started
sleep 2; shows "$tray" 1 "started minimised"
shot tray-hidden
icon 1
shows "$tray" 2 "after a click on the icon"
shot tray-restored
main=$(managed "$tray")
xdotool windowminimize "$main"
shows "$tray" 1 "after the minimise button"
for _ in $(seq 50); do xprop -id "$main" WM_STATE 2>/dev/null | grep -q 'window state' || break; sleep 0.1; done
xprop -id "$main" WM_STATE 2>/dev/null | grep -q 'window state' &&
  fail "the minimised window is still on the task bar ($(xprop -id "$main" WM_STATE | tr -s '\t\n' '  '))"
shot tray-minimised
tray o
keys "$(named "$tray" '^选项 — ')" Escape
shows "$tray" 1 "after 选项 from the tray menu of the minimised window"
# A new message on the server: the tray menu's 检查所有邮件帐户 gives the new-mail prompt.
cp "$source/tests/data/corpus/0037.eml" "$work/pop3/mail/demo/Maildir/new/2000000001.M1P1.desk"
(( $(id -u) == 0 )) && chown -R mail:mail "$work/pop3/mail/demo/Maildir"
tray a
named "$tray" 您有新邮件 >/dev/null
sleep 0.5; shot tray-new-mail
icon 1
shows "$tray" 2 "after a click on the icon of the minimised window"
main=$(managed "$tray")
keys "$main" alt+F4
shows "$tray" 1 "after the close box"
kill -TERM "$tray"
ends "$tray" 0
echo "screenshots in $shots"
