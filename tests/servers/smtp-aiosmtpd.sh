#!/usr/bin/env bash
# Real SMTP server on loopback that stores every message as a file (aiosmtpd, see smtp_sink.py).
#   smtp-aiosmtpd.sh start DIR PORT [USER PASS]   -> messages in DIR/mail/NNNNNN.eml (+ .json envelope)
#       with USER PASS: AUTH LOGIN/PLAIN offered and required; without: no AUTH
#       with DIR/ssl/cert.pem and DIR/ssl/key.pem: STARTTLS offered and required
#   smtp-aiosmtpd.sh stop DIR
# Env SMTP_HOST (default 127.0.0.1): listen address, e.g. SMTP_HOST=127.0.0.10 with PORT 25 (root)
# to stand in for an MX host that direct delivery reaches on port 25.
# Env SMTP_FORWARD_DOMAIN: recipients in that domain are taken with 251 (will forward).
# Packages: python3-aiosmtpd (runs under Debian's /usr/bin/python3)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

cmd=${1:?start|stop}; dir=${2:?DIR}
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
if [[ $cmd == stop ]]; then stop_pidfile "$dir/smtp.pid"; exit 0; fi
[[ $cmd == start ]] || { echo "usage: $0 start|stop DIR ..." >&2; exit 2; }
port=${3:?PORT}; host=${SMTP_HOST:-127.0.0.1}
auth=()
if (($# >= 5)); then auth=(--user "$4" --password "$5"); fi
if [[ -n ${SMTP_FORWARD_DOMAIN:-} ]]; then auth+=(--forward-domain "$SMTP_FORWARD_DOMAIN"); fi
if [[ -s $dir/ssl/cert.pem && -s $dir/ssl/key.pem ]]; then
  auth+=(--tls-cert "$dir/ssl/cert.pem" --tls-key "$dir/ssl/key.pem")
fi

/usr/bin/python3 "$here/smtp_sink.py" --dir "$dir/mail" --host "$host" --port "$port" "${auth[@]}" \
  >"$dir/smtp.log" 2>&1 </dev/null &
pid=$!
echo "$pid" > "$dir/smtp.pid"
wait_banner "$host" "$port" 220 5 "$pid" || { cat "$dir/smtp.log" >&2; stop_pidfile "$dir/smtp.pid"; exit 1; }
echo "smtp=$host:$port pid=$pid"
