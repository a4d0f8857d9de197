#!/usr/bin/env bash
# Instructions of both sides of a processor benchmark case, counted by callgrind over one
# timed iteration (GetData and its SQL on SQLite, after the warm-up requests): steadier than
# times on a busy machine. For several documents in turn, one iteration asks the first.
#
#   bash bench/callgrind.sh BENCH_PROGRAM FILTER [OUT]
#   e.g. bash bench/callgrind.sh build/release/bench/bench_ledgers 'ItemStoreSummary/ST'
#
# OUT (default callgrind.out.bench) keeps the profile for callgrind_annotate.
set -euo pipefail
bench=$1
filter=$2
out=${3:-callgrind.out.bench}
valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
  --toggle-collect='*GetDataSide*' --toggle-collect='*SqliteSide*' \
  "$bench" --benchmark_filter="$filter" --benchmark_min_time=0 >/dev/null 2>"$out.log"
callgrind_annotate --inclusive=yes "$out" 2>/dev/null | awk '
  /GetDataSide/ { gsub(",", "", $1); getdata = $1 }
  /SqliteSide/ { gsub(",", "", $1); sqlite = $1 }
  END {
    if (!getdata || !sqlite) { print "no counts: is the filter one case of a processor benchmark?"; exit 1 }
    printf "GetData %.0f instructions, SQLite %.0f, ratio %.2f\n", getdata, sqlite, getdata / sqlite
  }'
