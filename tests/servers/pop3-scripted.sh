#!/usr/bin/env bash
# The scripted POP3 server of pop3_scripted.py (failures on demand).
#   pop3-scripted.sh start DIR PORT CONFIG.json   (commands.log is written beside CONFIG)
#   pop3-scripted.sh stop DIR
# Packages: python3
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

cmd=${1:?start|stop}; dir=${2:?DIR}
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
if [[ $cmd == stop ]]; then stop_pidfile "$dir/pop3-scripted.pid"; exit 0; fi
[[ $cmd == start ]] || { echo "usage: $0 start|stop DIR ..." >&2; exit 2; }
port=${3:?PORT}; config=${4:?CONFIG}

/usr/bin/python3 "$here/pop3_scripted.py" "$port" "$config" >"$dir/pop3-scripted.log" 2>&1 </dev/null &
pid=$!
echo "$pid" > "$dir/pop3-scripted.pid"
# It reads every message before it answers: a 65 MB one takes seconds on a loaded
# machine. The wait ends at once if it died.
if ! wait_banner 127.0.0.1 "$port" "+OK" 60 "$pid"; then
  cat "$dir/pop3-scripted.log" >&2; stop_pidfile "$dir/pop3-scripted.pid"; exit 1
fi
echo "pop3=$port pid=$pid"
