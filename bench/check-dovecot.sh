#!/usr/bin/env bash
# Times quorvix-cli check against a local Dovecot mailbox of N messages (default 2,000), beside
# curl doing the same transfer in one POP3 session (the floor):
#   headers: a first check reading headers only (mode 2) | curl TOP n 0 for every message
#   nothing new: a second check of the same home        | curl UIDL
#   whole: a first check reading whole messages (mode 3) | curl RETR n for every message
# Each first check starts from a fresh home and a fresh mailbox; beside each check its peak memory.
#   bench/check-dovecot.sh [N]      (or N=... in the environment)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
n=${1:-${N:-2000}}
work=$(mktemp -d /tmp/qx-bench-XXXX)
chmod 755 "$work"
. "$root/bench/pop3_mailbox.sh"
trap 'bench_dovecot_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

bench_build
bench_messages "$n"

bench_dovecot_start
bench_home "$work/home" 2
bench_measure qx_headers mem_headers "$cli" --home "$work/home" check
bench_measure qx_again mem_again "$cli" --home "$work/home" check
bench_curl_config top "$n"
bench_time curl_top curl -K "$work/curl.conf"
bench_curl_config uidl "$n"
bench_time curl_uidl curl -K "$work/curl.conf"

bench_dovecot_start
bench_home "$work/home" 3
bench_measure qx_whole mem_whole "$cli" --home "$work/home" check
bench_curl_config retr "$n"
bench_time curl_retr curl -K "$work/curl.conf"

stored=$("$cli" --home "$work/home" messages list | wc -l)
printf '%d messages (%d stored by the whole-message check)\n\n' "$n" "$stored"
printf '%-28s %12s %10s %8s %10s\n' "run" "quorvix (s)" "curl (s)" "ratio" "peak (MB)"
printf '%-28s %12s %10s %8s %10s\n' "headers (mode 2, TOP n 0)" "$qx_headers" "$curl_top" "$(bench_ratio "$qx_headers" "$curl_top")" "$mem_headers"
printf '%-28s %12s %10s %8s %10s\n' "second check (UIDL)" "$qx_again" "$curl_uidl" "$(bench_ratio "$qx_again" "$curl_uidl")" "$mem_again"
printf '%-28s %12s %10s %8s %10s\n' "whole (mode 3, RETR n)" "$qx_whole" "$curl_retr" "$(bench_ratio "$qx_whole" "$curl_retr")" "$mem_whole"
