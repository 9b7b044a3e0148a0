#!/usr/bin/env bash
# Peak memory of quorvix-cli checking one large message against a local Dovecot, whole
# messages (mode 3): for each size the peak resident set, and the peak above the program's
# base (a check of a small message) as a multiple of the message size.
#   bench/check-memory.sh [MB...]      (default 30 60)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sizes=("$@")
((${#sizes[@]})) || sizes=(30 60)
work=$(mktemp -d /tmp/qx-bench-XXXX)
chmod 755 "$work"
. "$root/bench/pop3_mailbox.sh"
trap 'bench_dovecot_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

bench_build

# peak KB: one mailbox holding a text message of about $1 KB, checked from a fresh home.
peak() {
  rm -rf "$work/messages"
  mkdir -p "$work/messages"
  /usr/bin/python3 - "$work/messages/000001.eml" "$1" <<'PY'
import sys
path, kb = sys.argv[1], int(sys.argv[2])
line = b"Mixed Case words and numbers 0123456789, as a long plain text part goes on.\r\n"
head = b"From: Big <big@example.com>\r\nSubject: Large\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
with open(path, "wb") as f:
    f.write(head + line * max(1, kb * 1024 // len(line)))
PY
  bench_dovecot_start
  bench_home "$work/home" 3
  /usr/bin/time -f %M -o "$work/peak" "$cli" --home "$work/home" check >/dev/null
  cat "$work/peak"
}

base=$(peak 4)
printf 'base (4 KB message): %d MB\n' $((base / 1024))
for mb in "${sizes[@]}"; do
  kb=$(peak $((mb * 1024)))
  awk -v mb="$mb" -v kb="$kb" -v base="$base" \
    'BEGIN { printf "%d MB message: peak %d MB, above the base %.2f x the message\n", mb, kb / 1024, (kb - base) / 1024 / mb }'
done
