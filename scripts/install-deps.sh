#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need. Idempotent:
# when every package is there it only checks and returns.
set -euo pipefail
PACKAGES=(
  build-essential clang-14 libclang-rt-14-dev cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev sqlite3 libicu-dev mdbtools mdbtools-dev nlohmann-json3-dev
  libgtest-dev googletest libbenchmark-dev
  python3 locales-all
  xdg-utils
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
