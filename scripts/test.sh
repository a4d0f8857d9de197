#!/usr/bin/env bash
# Builds a Debug build with AddressSanitizer and UBSan and runs every test, with a short run
# of every benchmark (bench/*_smoke: once each, on the smallest data).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANDEL_SANITIZE=ON -DORVANDEL_BENCH=ON
cmake --build "$BUILD" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 600
