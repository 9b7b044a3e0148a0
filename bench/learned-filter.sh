#!/usr/bin/env bash
# The learned filter on labelled real mail, beside Debian's bogofilter on the same halves in
# the same run. Two folds: learn the messages with even file numbers (quorvix-cli learn spam,
# learn ham), score the odd ones (learn score), then the other way round. Prints for each:
# spam marked spam and good mail marked spam at the default thresholds, good mail killed
# with killing on, spam caught at 0 % and at 0.5 % good mail caught (best threshold),
# 1 - AUC; for quorvix also learning and scoring time per message and the model's size.
#   bench/learned-filter.sh [LABELLED-DIR]     (default ../shared/corpus-labeled)
# CLI=path/to/quorvix-cli uses that build instead of building build/run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=${1:-$root/../shared/corpus-labeled}
if [ ! -d "$corpus/spam" ] || [ ! -d "$corpus/ham" ]; then
  echo "learned-filter: no labelled mail in $corpus (spam/ and ham/): skipped"
  exit 0
fi
work=$(mktemp -d /tmp/qx-learn-XXXX)
trap 'rm -rf "$work"' EXIT

if [ -z "${CLI:-}" ]; then
  . "$root/bench/pop3_mailbox.sh"
  bench_build
  CLI=$cli
fi

# The files of one class and fold: the number in the name, even (0) or odd (1).
sel() { find "$corpus/$1" -type f | sort | awk -v f="$2" -v w="$3" \
  '{n=$0; sub(/.*\//,"",n); gsub(/[^0-9]/,"",n); if (((n+0)%2==f)==w) print}'; }
now() { date +%s.%N; }

scores=$work/quorvix.tsv
: >"$scores"
learn_s=0; learned=0; score_s=0; scored=0; bytes=0
for f in 0 1; do
  home=$work/home$f
  sel spam $f 1 >"$work/learn-spam"; sel ham $f 1 >"$work/learn-ham"
  t0=$(now)
  xargs -d '\n' -a "$work/learn-spam" "$CLI" --home "$home" learn spam >/dev/null
  xargs -d '\n' -a "$work/learn-ham" "$CLI" --home "$home" learn ham >/dev/null
  t1=$(now)
  learn_s=$(echo "$learn_s + $t1 - $t0" | bc)
  learned=$((learned + $(cat "$work/learn-spam" "$work/learn-ham" | wc -l)))
  bytes=$("$CLI" --home "$home" learn stats | awk -F'\t' '$1=="bytes"{print $2}')
  for k in spam ham; do
    sel $k $f 0 >"$work/score-$k"
    t0=$(now)
    xargs -d '\n' -a "$work/score-$k" "$CLI" --home "$home" learn score | awk -F'\t' -v k=$k '{print k "\t" $2}' >>"$scores"
    t1=$(now)
    score_s=$(echo "$score_s + $t1 - $t0" | bc)
    scored=$((scored + $(wc -l <"$work/score-$k")))
  done
done
defaults=$("$CLI" --home "$work/home0" settings get LearnedSpamPercent):$("$CLI" --home "$work/home0" settings get LearnedKillPercent)

/usr/bin/python3 - "$scores" "$defaults" "$learn_s" "$learned" "$score_s" "$scored" "$bytes" <<'PY'
import sys, bisect
rows = [l.split("\t") for l in open(sys.argv[1]).read().splitlines() if l]
spam_pct, kill_pct = (float(x) for x in sys.argv[2].split(":"))
s = sorted(float(r[1]) for r in rows if r[0] == "spam"); h = sorted(float(r[1]) for r in rows if r[0] == "ham")
def caught(fp):
    allowed = int(fp * len(h)); t = h[len(h) - allowed - 1] if allowed < len(h) else -1
    return sum(1 for x in s if x > t) / len(s)
wins = sum(bisect.bisect_left(h, x) + 0.5 * (bisect.bisect_right(h, x) - bisect.bisect_left(h, x)) for x in s)
marked = sum(1 for x in s if x * 100 >= spam_pct) / len(s)
fp = sum(1 for x in h if x * 100 >= spam_pct) / len(h)
killed = sum(1 for x in h if x * 100 >= kill_pct)
learn_s, learned, score_s, scored, size = float(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
print("quorvix:    %d spam, %d good; marked spam %.1f%%, good marked spam %.2f%%, good killed %d; caught at 0%% FP %.1f%%, at 0.5%% FP %.1f%%; 1-AUC %.3f%%"
      % (len(s), len(h), marked * 100, fp * 100, killed, caught(0) * 100, caught(0.005) * 100, (1 - wins / (len(s) * len(h))) * 100))
print("quorvix:    learning %.2f ms per message (%d in %.2f s, process start included), scoring %.2f ms per message, model %.2f MB"
      % (learn_s * 1000 / learned, learned, learn_s, score_s * 1000 / scored, size / 1e6))
PY

if ! command -v bogofilter >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends bogofilter; } \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
fi
"$root/bench/bogofilter-2fold.sh" "$corpus"
