#!/usr/bin/env bash
# Builds everything (Release). The server program is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j "$(nproc)"
# A fresh demo installation (see README, "Demo installation").
DEMO=${DEMO_DIR:-$BUILD/demo}
"$BUILD/demo/orvandel-demo" "$DEMO"
echo "Built in $BUILD. The server program is not there yet."
