#!/usr/bin/env bash
# Builds the server (Release) and runs it on a demo installation: direct mode with the demo's
# settings (port 1175 unless PORT says otherwise), the mobile app version file served over HTTP
# on 127.0.0.1, and no window on screen when there is no display. Ctrl+C ends the server as
# closing its window does.
#
#   DEMO_DIR   where the demo installation lives (default build/release/demo, as for
#              scripts/run-viewer.sh); written once, when it is not there
#   PORT       the server's listening port, written into the demo's settings file (default:
#              the one the settings file holds, 1175 as the demo writes it)
#   HTTP_PORT  loopback port of the app-version download (default 8175)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD=${BUILD_DIR:-build/release}
DEMO=$(realpath -m "${DEMO_DIR:-$BUILD/demo}")
HTTP_PORT=${HTTP_PORT:-8175}
PORT=${PORT:-}
if [ -n "$PORT" ] && ! { [[ "$PORT" =~ ^[0-9]{1,5}$ ]] && [ "$((10#$PORT))" -ge 1 ] && [ "$((10#$PORT))" -le 65535 ]; }; then
  echo "PORT must be a port number from 1 to 65535, not \"$PORT\"." >&2
  exit 1
fi
PROGRAM_DIR="$DEMO/KESTROVALE/OrvandelMobileClient"
WEB_DIR="$DEMO/web"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANDEL_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)" --target OrvandelMobileClient orvandel-import orvandel-demo

if [ ! -f "$PROGRAM_DIR/OrvandelMobileClientSettings.json" ]; then
  "$BUILD/demo/orvandel-demo" "$DEMO"
fi
# The server of this demo may run already (another shell, a service): its program file cannot
# be replaced while it runs, and a second one would not start beside it.
for exe in /proc/[0-9]*/exe; do
  running=$(readlink "$exe" 2>/dev/null) || continue
  if [ "${running% (deleted)}" = "$PROGRAM_DIR/OrvandelMobileClient" ]; then
    pid=${exe#/proc/}
    pid=${pid%/exe}
    echo "The server of this demo runs already (process $pid, from $PROGRAM_DIR):" >&2
    echo "end it first (Ctrl+C where it runs, or kill $pid), or choose another demo with DEMO_DIR." >&2
    exit 1
  fi
done
# The program must run from its install folder (.../KESTROVALE/OrvandelMobileClient), with the
# program that reads Access files beside it.
cp "$BUILD/server/OrvandelMobileClient" "$PROGRAM_DIR/OrvandelMobileClient"
cp "$BUILD/server/orvandel-import" "$PROGRAM_DIR/orvandel-import"

# The app-version file on a loopback web server of its own folder, and the INI pointing at it.
mkdir -p "$WEB_DIR"
if [ ! -f "$WEB_DIR/MobileAppVersion.txt" ]; then
  cp "$PROGRAM_DIR/MobileAppVersion.txt" "$WEB_DIR/MobileAppVersion.txt"
fi
python3 - "$PROGRAM_DIR/OrvandelMobileClient.ini" "http://127.0.0.1:$HTTP_PORT" <<'EOF'
import sys
path, url = sys.argv[1], sys.argv[2]
try:
    lines = open(path, encoding="utf-8").read().splitlines()
except FileNotFoundError:
    lines = []
lines = [l for l in lines if not l.strip().lower().startswith("appversionbaseurl")]
if "[General]" not in lines:
    lines.insert(0, "[General]")
lines.insert(lines.index("[General]") + 1, "AppVersionBaseUrl=" + url)
open(path, "w", encoding="utf-8").write("\n".join(lines) + "\n")
EOF

# The listening port: PORT written into the settings file when given; the line below names
# the one the settings hold (the setup window may have changed it).
LISTEN=$(python3 - "$PROGRAM_DIR/OrvandelMobileClientSettings.json" "$PORT" <<'EOF'
import json, re, sys
path, port = sys.argv[1], sys.argv[2]
# The settings file is 8-bit text: read and written byte for byte, only the port changed.
text = open(path, encoding="latin-1", newline="").read()
if port:
    text, n = re.subn(r'("LocalPort"\s*:\s*)"[^"]*"', lambda m: m.group(1) + '"%d"' % int(port), text, count=1)
    if n != 1:
        sys.exit("No LocalPort in " + path)
    open(path, "w", encoding="latin-1", newline="").write(text)
settings = json.loads(text)
if settings.get("StaticIP", True):
    print("on port %s (direct mode)" % settings.get("LocalPort", ""))
else:
    print("in relay mode, to %s port %s" % (settings.get("RemoteIP", ""), settings.get("RemotePort", "")))
EOF
)

python3 -m http.server "$HTTP_PORT" --bind 127.0.0.1 --directory "$WEB_DIR" >"$DEMO/http.log" 2>&1 &
HTTP_PID=$!
trap 'kill "$HTTP_PID" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$HTTP_PORT") 2>/dev/null && break
  kill -0 "$HTTP_PID" 2>/dev/null || { echo "The web server on port $HTTP_PORT did not start:"; cat "$DEMO/http.log"; exit 1; }
  sleep 0.1
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
echo "Demo installation: $DEMO/KESTROVALE"
echo "Server $LISTEN; run log in $PROGRAM_DIR/LogFiles. Ctrl+C ends it."
"$PROGRAM_DIR/OrvandelMobileClient"
