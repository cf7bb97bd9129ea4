#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the run need
# ("fuzz" as the argument adds what the fuzz targets need).
# Packages already present are skipped, so a second run costs a second.
set -euo pipefail

packages=(
  build-essential cmake pkg-config file
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5charts5-dev
  qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite
  fonts-wqy-microhei
  xvfb xauth
  poppler-utils
  help2man
  libbenchmark-dev
  libmosquitto-dev mosquitto mosquitto-clients
  chromium nodejs
)
# The lab page's MQTT client comes from npm; a Node.js built elsewhere
# brings its own npm, Debian's comes apart.
if ! command -v npm >/dev/null; then
  packages+=(npm)
fi
# The fuzz targets need clang with its sanitizer runtimes.
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The lab page's MQTT client for browsers, and the browser driver of its
# test, at the versions of the lock file.
labpage="$(cd "$(dirname "$0")/.." && pwd)/labpage"
installed() {
  node -p "require('$labpage/node_modules/$1/package.json').version" 2>/dev/null || true
}
wanted() {
  node -p "const p = require('$labpage/package.json'); (p.dependencies || {})['$1'] || p.devDependencies['$1']"
}
for m in mqtt playwright-core; do
  if [ "$(installed $m)" != "$(wanted $m)" ]; then
    (cd "$labpage" && npm ci --no-audit --no-fund --loglevel=error)
    break
  fi
done
