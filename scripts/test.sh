#!/usr/bin/env bash
# Builds a Debug build with AddressSanitizer and UBSan (g++) and runs every test, with a short
# run of every benchmark (bench/*_smoke: once each, on the smallest data). Before the tests,
# builds everything a second time with clang, warnings as errors, so that both compilers keep
# taking the code (the fuzz build of scripts/fuzz.sh is clang's).
#   BUILD_DIR        the test build (default build/test)
#   CLANG_BUILD_DIR  the clang build (default build/clang)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/test}
CLANG_BUILD=${CLANG_BUILD_DIR:-build/clang}
CC=gcc CXX=g++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANDEL_SANITIZE=ON -DORVANDEL_BENCH=ON
cmake --build "$BUILD" -j "$(nproc)"
# The compiler named on the command line: an existing build folder would keep its own otherwise.
cmake -S . -B "$CLANG_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANDEL_SANITIZE=OFF -DORVANDEL_BENCH=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build "$CLANG_BUILD" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 600
