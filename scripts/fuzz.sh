#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (clang, AddressSanitizer and UBSan) and fuzzes each
# for a while, starting from its saved corpus and fresh seeds from the demo installation.
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
# SECONDS per harness (default 3600); harnesses: request json jet statement company_list settings
# access (default all, one after another). FUZZ_JOBS=N runs N fuzzing processes per harness.
# What a harness finds lands in build/fuzz/work/artifacts-<harness>/; MERGE=1 adds the inputs
# that reach new coverage to fuzz/corpus/<harness>/ afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh  # clang and its sanitizer and libFuzzer runtimes among them

SECONDS_EACH=${1:-3600}
shift || true
HARNESSES=("$@")
[ ${#HARNESSES[@]} -gt 0 ] || HARNESSES=(request json jet statement company_list settings access)
BUILD=${BUILD_DIR:-build/fuzz}
WORK="$BUILD/work"

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANDEL_FUZZ=ON -DORVANDEL_BENCH=OFF
targets=(fuzz_seeds)
for h in "${HARNESSES[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0
rm -rf "$WORK/seeds"
"$BUILD/fuzz/fuzz_seeds" "$WORK/seeds"
for h in "${HARNESSES[@]}"; do
  mkdir -p "$WORK/$h" "$WORK/artifacts-$h"
  echo "== $h: $SECONDS_EACH s (log: $WORK/$h.log)"
  # -fork keeps fuzzing past a finding, so one session collects them all.
  "$BUILD/fuzz/fuzz_$h" -fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$WORK/artifacts-$h/" \
    "$WORK/$h" "fuzz/corpus/$h" "$WORK/seeds/$h" > "$WORK/$h.log" 2>&1 || true
  grep -E "exec/s" "$WORK/$h.log" | tail -1
  found=$(find "$WORK/artifacts-$h" -type f | wc -l)
  echo "   findings: $found in $WORK/artifacts-$h/"
  if [ "${MERGE:-0}" = 1 ]; then
    "$BUILD/fuzz/fuzz_$h" -merge=1 "fuzz/corpus/$h" "$WORK/$h" > "$WORK/$h.merge.log" 2>&1
    echo "   corpus: $(ls "fuzz/corpus/$h" | wc -l) files in fuzz/corpus/$h/"
  fi
done
