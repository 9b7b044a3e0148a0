#!/usr/bin/env bash
# `make fuzz`: builds the libFuzzer targets with clang in build/fuzz and runs each for
# FUZZ_SECONDS (default 60), seeded from its saved corpus and the sample messages. New
# inputs are merged into tests/fuzz/corpus/<target>/ (minimised); crashes, leaks and
# inputs slower than 1 s stop that target and leave the input in build/fuzz/artifacts/.
# Arguments name targets to run instead of all of them.
set -uo pipefail

seconds=${FUZZ_SECONDS:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/fuzz
fuzz=$root/tests/fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUORVIX_FUZZ=ON -DQUORVIX_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" -j "${JOBS:-2}" --target fuzz_targets || exit 1

# Seeds beyond the saved corpus: the messages of tests/data and ../shared/corpus for the
# targets that read messages or header values.
seeds_for() {
  case $1 in
    message_reader | filters_module | header_analysis | text_compressor | html_formatter)
      echo "$root/tests/data/corpus $root/tests/data/messages $root/tests/data/pop3"
      [ -d "$root/../shared/corpus" ] && echo "$root/../shared/corpus" ;;
    import_thunderbird) echo "$root/tests/data/import/thunderbird" ;;
  esac
}

# Inputs up to 4 KB, but record files, whose records take up to 3.4 KB each.
max_len_for() {
  case $1 in
    *_file) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$fuzz"/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

# The targets' homes take and drop files for every input: a memory file system is faster.
[ -w /dev/shm ] && export TMPDIR=/dev/shm

failed=0
summary=()
for t in "${targets[@]}"; do
  corpus=$fuzz/corpus/$t
  work=$build/work/$t
  seeds=$build/seeds/$t
  artifacts=$build/artifacts/$t/
  rm -rf "$work" "$seeds"
  mkdir -p "$corpus" "$work" "$seeds" "$artifacts"
  # Seeds up to 16 KB, kept out of the saved corpus (the repository has them already).
  # (GMime's parser takes time quadratic in the length of one folded header field under
  # ASan, as its reallocations copy: larger sample messages with such fields of
  # 100-200 KB are slow inputs there.)
  for dir in $(seeds_for "$t"); do
    find "$dir" -maxdepth 2 -type f \( -name '*.eml' -o -name 'prefs.js' \) -size -17k | while read -r f; do
      cp "$f" "$seeds/$(sha1sum <"$f" | cut -c1-16)"
    done
  done
  echo "== $t (${seconds}s)"
  log=$build/work/$t.log
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
    -max_len="$(max_len_for "$t")" -artifact_prefix="$artifacts" "$work" "$corpus" "$seeds" >"$log" 2>&1
  status=$?
  execs=$(sed -n 's/^stat::average_exec_per_sec:[[:space:]]*//p' "$log")
  if [ $status -ne 0 ]; then
    failed=1
    grep -E '^(==[0-9]+==ERROR|SUMMARY|Property failed|ALARM|.*Test unit written)' "$log" | head -5
  fi
  # The saved corpus, minimised: the old entries and the new ones merged afresh.
  merged=$build/merged/$t
  rm -rf "$merged" && mkdir -p "$merged"
  "$build/tests/fuzz/fuzz_$t" -merge=1 -timeout=1 -rss_limit_mb=2048 -max_len="$(max_len_for "$t")" "$merged" "$corpus" "$work" >"$log.merge" 2>&1 &&
    rm -rf "$corpus" && mv "$merged" "$corpus"
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(du -sb "$corpus" | cut -f1)
  summary+=("$(printf '%-28s %-6s %8s execs/s %5s files %9s bytes' "$t" \
    "$([ $status -eq 0 ] && echo ok || echo FAILED)" "${execs:-?}" "$files" "$bytes")")
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
