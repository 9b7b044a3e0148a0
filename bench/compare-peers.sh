#!/usr/bin/env bash
# quorvix-cli check beside its peers, against one local Dovecot mailbox of N messages (default
# 2,000), each run from a fresh copy of the mailbox (and, for quorvix, a fresh home):
#   quorvix headers   check reading headers only (mode 2)
#   quorvix whole     check reading whole messages (mode 3)
#   fetchmail         every message fetched (keep, fetchall) to a null MDA: cat >/dev/null
#   curl TOP / RETR   the transfer floor: TOP n 0 or RETR n for every message, one session
# Prints the median of RUNS runs (default 3) of each and its ratio to the curl floor of the
# same transfer. fetchmail is installed with apt-get when missing.
#   bench/compare-peers.sh [N [RUNS]]    (or N=... RUNS=... in the environment)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
n=${1:-${N:-2000}}
runs=${2:-${RUNS:-3}}
work=$(mktemp -d /tmp/qx-bench-XXXX)
chmod 755 "$work"
. "$root/bench/pop3_mailbox.sh"
trap 'bench_dovecot_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

if ! command -v fetchmail >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends fetchmail; } \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
fi

bench_build
bench_messages "$n"

run_quorvix() { # MODE
  bench_home "$work/home" "$1"
  bench_time t "$cli" --home "$work/home" check >"$work/check.out"
}

run_fetchmail() {
  rm -rf "$work/fetchmail"
  mkdir -m 0700 "$work/fetchmail"
  # Plain POP3 like the others (sslproto ''): no STLS to the test certificate.
  cat >"$work/fetchmail/rc" <<RC
set no syslog
set no bouncemail
poll 127.0.0.1 service $pop3_port protocol pop3 auth password
  user "$bench_user" password "$bench_password"
  keep fetchall sslproto '' mda "cat >/dev/null"
RC
  chmod 600 "$work/fetchmail/rc"
  bench_time t env FETCHMAILHOME="$work/fetchmail" fetchmail -s -f "$work/fetchmail/rc" \
    --idfile "$work/fetchmail/ids" 2>>"$work/fetchmail.log"
}

run_curl() { # top|retr
  bench_curl_config "$1" "$n"
  bench_time t curl -K "$work/curl.conf"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : sprintf("%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A result
for tool in "quorvix headers" "quorvix whole" fetchmail "curl TOP" "curl RETR"; do
  times=()
  for ((r = 1; r <= runs; r++)); do
    bench_dovecot_start
    case $tool in
      "quorvix headers") run_quorvix 2 ;;
      "quorvix whole") run_quorvix 3 ;;
      fetchmail) run_fetchmail ;;
      "curl TOP") run_curl top ;;
      "curl RETR") run_curl retr ;;
    esac
    times+=("$t")
  done
  result[$tool]=$(median "${times[@]}")
done

printf '%d messages, median of %d runs\n\n' "$n" "$runs"
printf '%-18s %10s  %s\n' "tool" "median (s)" "ratio to the curl floor"
row() { printf '%-18s %10s  %s\n' "$1" "${result[$1]}" "$(bench_ratio "${result[$1]}" "${result[$2]}") (to $2)"; }
row "quorvix headers" "curl TOP"
row "quorvix whole" "curl RETR"
row fetchmail "curl RETR"
row "curl TOP" "curl TOP"
row "curl RETR" "curl RETR"
