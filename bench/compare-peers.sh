#!/usr/bin/env bash
# quorvix-cli beside its peers, every ratio in one run. Checks run against a local Dovecot
# mailbox, each from a fresh copy of the mailbox (and, for quorvix, a fresh home):
#   classify          every labelled corpus message with 500 rules and 1,000 friends (classify_bench)
#                     | grep -F -i -l -f of the same operands over the same files
#   headers N         first check reading headers only (mode 2) | curl TOP n 0, one session
#   whole N           first check reading whole messages (mode 3) | curl RETR n, one session
#   fetchmail N       every message fetched (keep, fetchall) to a null MDA | curl RETR
#   headers BIG       first check of BIG messages (mode 2) | curl TOP n 0
#   again BIG         second check of the same home, nothing new | curl UIDL
# with the peak memory of the quorvix checks. N defaults to 2,000, BIG to 20,000; each figure
# is the median of RUNS runs (default 3). fetchmail is installed with apt-get when missing.
# LEARNED=1 gives every quorvix home a learned filter taught from ../shared/corpus-labeled
# first, so the checks also pay for its scoring.
#   bench/compare-peers.sh [N [RUNS]]    (or N=... BIG=... RUNS=... LEARNED=1 in the environment)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
n=${1:-${N:-2000}}
runs=${2:-${RUNS:-3}}
big=${BIG:-20000}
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
cmake --build "$root/build/run" -j "${JOBS:-2}" --target classify_bench >/dev/null

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : sprintf("%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A result memory

# Classification: the benchmark's medians in seconds (it runs each five times itself).
(cd "$root/build/run" && bench/classify_bench --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null) >"$work/classify.csv"
classify_median() {
  awk -F, -v name="\"$1/" 'index($1, name) == 1 && $1 ~ /_median"$/ { printf "%.3f", $3 / 1000 }' "$work/classify.csv"
}
result[classify]=$(classify_median BM_ClassifyCorpus)
result[grep]=$(classify_median BM_GrepOperandsFloor)

# The model is taught once; each fresh home gets a copy of it.
learned_model=
if [ "${LEARNED:-0}" = 1 ]; then
  labelled=$root/../shared/corpus-labeled
  [ -d "$labelled/spam" ] && [ -d "$labelled/ham" ] ||
    { echo "compare-peers: LEARNED=1 needs labelled mail in $labelled" >&2; exit 1; }
  "$cli" --home "$work/teach" init >/dev/null
  "$cli" --home "$work/teach" learn spam "$labelled/spam" >/dev/null
  "$cli" --home "$work/teach" learn ham "$labelled/ham" >/dev/null
  learned_model=$work/teach/Data/Learned.dat
fi

run_quorvix() { # MODE: a first check from a fresh home
  bench_home "$work/home" "$1"
  if [ -n "$learned_model" ]; then cp "$learned_model" "$work/home/Data/"; fi
  bench_measure t m "$cli" --home "$work/home" check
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

run_curl() { # uidl|top|retr COUNT
  bench_curl_config "$1" "$2"
  bench_time t curl -K "$work/curl.conf"
}

# measure COUNT TOOL...: the median time (and peak memory) of each tool over RUNS runs.
measure() {
  local count=$1 tool r
  shift
  for tool in "$@"; do
    local times=() peaks=()
    for ((r = 1; r <= runs; r++)); do
      m=0
      bench_dovecot_start
      case $tool in
        "headers $count") run_quorvix 2 ;;
        "whole $count") run_quorvix 3 ;;
        "again $count")
          run_quorvix 2
          bench_measure t m "$cli" --home "$work/home" check ;;
        "fetchmail $count") run_fetchmail ;;
        "curl TOP $count") run_curl top "$count" ;;
        "curl RETR $count") run_curl retr "$count" ;;
        "curl UIDL $count")
          # Timed on a mailbox that was read before, as the second check's is.
          bench_curl_config top "$count"
          curl -K "$work/curl.conf"
          run_curl uidl "$count" ;;
      esac
      times+=("$t")
      peaks+=("$m")
    done
    result[$tool]=$(median "${times[@]}")
    memory[$tool]=$(median "${peaks[@]}")
  done
}

bench_messages "$n"
measure "$n" "headers $n" "whole $n" "fetchmail $n" "curl TOP $n" "curl RETR $n"
bench_messages "$big"
measure "$big" "headers $big" "again $big" "curl TOP $big" "curl UIDL $big"

printf 'median of %d runs%s\n\n' "$runs" "${learned_model:+, with a learned filter}"
printf '%-18s %10s %9s  %s\n' "run" "time (s)" "peak (MB)" "ratio"
row() { # NAME FLOOR
  local peak=${memory[$1]:-}
  [[ $peak == 0 || -z $peak ]] && peak=-
  printf '%-18s %10s %9s  %s\n' "$1" "${result[$1]}" "$peak" \
    "$(bench_ratio "${result[$1]}" "${result[$2]}") (to $2: ${result[$2]} s)"
}
row classify grep
row "headers $n" "curl TOP $n"
row "whole $n" "curl RETR $n"
row "fetchmail $n" "curl RETR $n"
row "headers $big" "curl TOP $big"
row "again $big" "curl UIDL $big"
printf '\npeak memory of headers %d to headers %d: %s\n' "$big" "$n" \
  "$(bench_ratio "${memory[headers $big]}" "${memory[headers $n]}")"
