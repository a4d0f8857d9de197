#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (clang, AddressSanitizer and UBSan) and fuzzes each
# for a while, starting from its saved corpus and fresh seeds from the demo installation.
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
# SECONDS per harness (default 3600); harnesses: request json jet statement company_list settings
# access (default all, one after another). FUZZ_JOBS=N runs N fuzzing processes per harness.
# What a harness finds lands in build/fuzz/work/artifacts-<harness>/; MERGE=1 adds the inputs
# that reach new coverage to fuzz/corpus/<harness>/ afterwards. A harness that cannot run (it
# does not build, or its program fuzzes nothing) is said, and the next one runs; the status is
# then 1, with the harnesses not fuzzed named at the end.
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
mkdir -p "$WORK"
export ASAN_OPTIONS=detect_leaks=0

# All at once, going on past a program that does not build; then each is built on its own (at
# once when it is there already), so that one that does not build stops only itself.
targets=(fuzz_seeds)
for h in "${HARNESSES[@]}"; do [ -f "fuzz/fuzz_$h.cpp" ] && targets+=("fuzz_$h"); done
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}" -- -k 0 > "$WORK/build.log" 2>&1 || true
build() {
  cmake --build "$BUILD" -j "$(nproc)" --target "$1" > "$WORK/build-$1.log" 2>&1
}
rm -rf "$WORK/seeds"
if build fuzz_seeds && "$BUILD/fuzz/fuzz_seeds" "$WORK/seeds" > "$WORK/seeds.log" 2>&1; then
  echo "== seeds: $(tail -1 "$WORK/seeds.log") (in $WORK/seeds)"
else
  echo "== seeds: none written, the harnesses start from their saved corpus alone (log: $WORK/build-fuzz_seeds.log, $WORK/seeds.log)"
fi

failed=()
for h in "${HARNESSES[@]}"; do
  if [ ! -f "fuzz/fuzz_$h.cpp" ]; then
    echo "== $h: no such harness (there are: $(cd fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//' | tr '\n' ' '))"
    failed+=("$h")
    continue
  fi
  if ! build "fuzz_$h"; then
    echo "== $h: cannot run, it does not build (log: $WORK/build-fuzz_$h.log)"
    failed+=("$h")
    continue
  fi
  mkdir -p "$WORK/$h" "$WORK/artifacts-$h"
  # New inputs go into the first folder; the saved corpus and the seeds are read where there are some.
  inputs=("$WORK/$h")
  for d in "fuzz/corpus/$h" "$WORK/seeds/$h"; do [ -d "$d" ] && inputs+=("$d"); done
  echo "== $h: $SECONDS_EACH s (log: $WORK/$h.log)"
  # -fork keeps fuzzing past a finding, so one session collects them all.
  "$BUILD/fuzz/fuzz_$h" -fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$WORK/artifacts-$h/" \
    "${inputs[@]}" > "$WORK/$h.log" 2>&1 || true
  progress=$(grep -E "exec/s" "$WORK/$h.log" | tail -1 || true)
  if [ -z "$progress" ]; then
    echo "   cannot run, it fuzzed nothing; the end of its log:"
    tail -5 "$WORK/$h.log" | sed 's/^/     /'
    failed+=("$h")
    continue
  fi
  echo "$progress"
  found=$(find "$WORK/artifacts-$h" -type f | wc -l)
  echo "   findings: $found in $WORK/artifacts-$h/"
  if [ "${MERGE:-0}" = 1 ]; then
    mkdir -p "fuzz/corpus/$h"
    "$BUILD/fuzz/fuzz_$h" -merge=1 "fuzz/corpus/$h" "$WORK/$h" > "$WORK/$h.merge.log" 2>&1
    echo "   corpus: $(ls "fuzz/corpus/$h" | wc -l) files in fuzz/corpus/$h/"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Not fuzzed: ${failed[*]}"
  exit 1
fi
