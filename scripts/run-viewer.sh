#!/usr/bin/env bash
# Starts the request-log viewer on the demo installation that scripts/run.sh uses (or the one
# in DIR), writing that installation first when there is none. The viewer works on the folder
# it runs from, so it is copied beside the server's files there, as it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/release}
DIR=${1:-${DEMO_DIR:-$BUILD/demo}}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target OrvandelMobileLog orvandel-import orvandel-demo
PROGRAM="$DIR/KESTROVALE/OrvandelMobileClient"
[ -d "$PROGRAM" ] || "$BUILD/demo/orvandel-demo" "$DIR"
cp "$BUILD/logviewer/OrvandelMobileLog" "$BUILD/server/orvandel-import" "$PROGRAM/"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "The viewer is a desktop window: start it where a display is available." >&2
  exit 1
fi
exec "$PROGRAM/OrvandelMobileLog"
