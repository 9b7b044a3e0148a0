#!/usr/bin/env bash
# A check from start to end on this machine: a local Dovecot with sample mail (some of it
# spam), a throw-away home with one account, a few rules and friends, then `check` and
# `messages list`. Everything it makes is removed when it ends, however it ends.
#   scripts/demo.sh [BUILD_DIR]     (default build/run; `make demo` builds it first)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/run}" && pwd)
servers=$root/tests/servers
. "$servers/lib.sh"

# Short and 0755: Dovecot keeps sockets in it and, as root, its own users must reach it.
work=$(mktemp -d /tmp/qx-demo-XXXX)
chmod 755 "$work"
cleanup() {
  "$servers/pop3-dovecot.sh" stop "$work/pop3" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

home=$work/home
qx() {
  printf '\n$ quorvix-cli %s\n' "$*" >&2
  "$build/quorvix-cli" --home "$home" "$@"
}

# Good mail, a friend's mail and spam, from the repository's corpus.
messages=()
for n in 0035 0009 0037 0011 0039 0013 0045 0014 0028 0075 0029 0102; do
  messages+=("$root/tests/data/corpus/$n.eml")
done
port=$(free_port)
"$servers/pop3-dovecot.sh" start "$work/pop3" "$port" "$(free_port)" demo demo-pass "${messages[@]}" >/dev/null
echo "Dovecot answers on 127.0.0.1:$port with ${#messages[@]} messages for user demo." >&2

qx init
printf 'demo-pass\n' | qx account add --name Demo --host 127.0.0.1 --port "$port" --user demo \
  --password-stdin --read-mode 3 --email demo@example.com
qx filters add --type 1 --condition 1 --value refinance --action 3          # subject: kill
qx filters add --type 1 --condition 1 --value warez --action 2              # subject: spam
qx filters add --type 1 --condition 2 --value 'guaranteed' --action 1       # subject word: suspicious
qx filters add --type 1 --condition 1 --value 'verify your account' --action 3   # subject: kill
qx friends add robin.hill@baesystems.com
qx friends add --domain DeepEddy.Com
status=0
qx check || status=$?
qx messages list
echo >&2
echo "Columns: ACCOUNT POSITION FOLDER(0 inbox, 2 killed) FLAGS(1 friend, 2 suspicious, 4 spam) READ UIDL FROM SUBJECT SIZE SENT REASON" >&2
exit $status
