# shellcheck shell=bash
# Sourced by the POP3 benchmark scripts: the build they time and a local Dovecot mailbox of N
# messages made from the repository's corpus. Needs $root (the repository) and $work (a short
# folder under /tmp, mode 0755, that the caller removes).

servers=$root/tests/servers
. "$servers/lib.sh"

bench_user=bench
bench_password=bench-pass

# The command-line program, built without sanitizers in the folder `make run` uses.
bench_build() {
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build/run" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIX_TESTS=OFF >/dev/null
  cmake --build "$root/build/run" -j "${JOBS:-2}" --target quorvix-cli Filters >/dev/null
  cli=$root/build/run/quorvix-cli
}

# bench_messages N: N message files in $work/messages, the corpus over and over, each with a
# Message-Id of its own (the corpus copy's own Message-Id lines are dropped).
bench_messages() {
  rm -rf "$work/messages"
  mkdir -p "$work/messages"
  /usr/bin/python3 - "$root/tests/data/corpus" "$work/messages" "$1" <<'PY'
import os, re, sys
corpus, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
texts = []
for name in sorted(os.listdir(corpus)):
    with open(os.path.join(corpus, name), "rb") as f:
        text = f.read()
    head, sep, body = text.partition(b"\n\n") if b"\r\n\r\n" not in text else text.partition(b"\r\n\r\n")
    eol = b"\r\n" if b"\r\n" in head else b"\n"
    head = re.sub(rb"(?im)^message-id:.*(\r?\n[ \t].*)*(\r?\n|$)", b"", head)
    texts.append((eol, head + sep + body))
for i in range(n):
    eol, text = texts[i % len(texts)]
    # after an mbox "From " line, which stays first
    at = text.index(b"\n") + 1 if text.startswith(b"From ") else 0
    with open(os.path.join(out, "%06d.eml" % (i + 1)), "wb") as f:
        f.write(text[:at] + b"Message-ID: <bench-%d@quorvix.test>" % (i + 1) + eol + text[at:])
PY
}

# bench_dovecot_start: a fresh mailbox holding the files of $work/messages; sets $pop3_port.
# A port taken between free_port and Dovecot's bind fails the start: then again with new ports.
bench_dovecot_start() {
  local attempt
  for attempt in 1 2 3; do
    bench_dovecot_stop
    pop3_port=$(free_port)
    if "$servers/pop3-dovecot.sh" start "$work/pop3" "$pop3_port" "$(free_port)" \
      "$bench_user" "$bench_password" "$work"/messages/*.eml >/dev/null 2>"$work/dovecot-start.log"; then
      return 0
    fi
  done
  cat "$work/dovecot-start.log" >&2
  return 1
}

bench_dovecot_stop() {
  if [[ -d $work/pop3 ]]; then
    "$servers/pop3-dovecot.sh" stop "$work/pop3" >/dev/null 2>&1 || true
    rm -rf "$work/pop3"
  fi
}

# bench_home DIR MODE: a fresh home with one account on the mailbox, reading mode MODE.
bench_home() {
  rm -rf "$1"
  "$cli" --home "$1" init >/dev/null
  printf '%s\n' "$bench_password" | "$cli" --home "$1" account add --name Bench --host 127.0.0.1 \
    --port "$pop3_port" --user "$bench_user" --password-stdin --read-mode "$2" --timeout 300 >/dev/null
}

# bench_curl_config uidl|top|retr N: writes $work/curl.conf for one POP3 session of curl: the
# UIDL list, or TOP n 0 or RETR n for every message; then time `curl -K "$work/curl.conf"`.
bench_curl_config() {
  local kind=$1 n=$2 i
  {
    printf 'user = "%s:%s"\nsilent\n' "$bench_user" "$bench_password"
    case $kind in
      uidl) printf 'request = "UIDL"\nurl = "pop3://127.0.0.1:%s/"\noutput = /dev/null\n' "$pop3_port" ;;
      top)
        printf 'request = "TOP"\n'
        for ((i = 1; i <= n; i++)); do
          printf 'url = "pop3://127.0.0.1:%s/%d%%200"\noutput = /dev/null\n' "$pop3_port" "$i"
        done ;;
      retr)
        for ((i = 1; i <= n; i++)); do
          printf 'url = "pop3://127.0.0.1:%s/%d"\noutput = /dev/null\n' "$pop3_port" "$i"
        done ;;
    esac
  } >"$work/curl.conf"
}

# bench_time VAR COMMAND...: runs the command and puts its wall time in seconds into VAR.
bench_time() {
  local var=$1 start end
  shift
  start=$(now_ms)
  "$@"
  end=$(now_ms)
  printf -v "$var" '%d.%03d' $(((end - start) / 1000)) $(((end - start) % 1000))
}

# bench_measure TIMEVAR MEMVAR COMMAND...: like bench_time, and the command's peak resident
# memory in MB into MEMVAR.
bench_measure() {
  local timevar=$1 memvar=$2 out
  shift 2
  out=$(/usr/bin/python3 -c '
import resource, subprocess, sys, time
start = time.monotonic()
with open("/dev/null", "wb") as null:
    code = subprocess.call(sys.argv[1:], stdout=null)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("%.3f %.1f" % (time.monotonic() - start, peak / 1024))
sys.exit(code)' "$@")
  printf -v "$timevar" '%s' "${out% *}"
  printf -v "$memvar" '%s' "${out#* }"
}

# bench_ratio A B: A / B with two decimals.
bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
