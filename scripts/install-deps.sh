#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the run need
# ("fuzz" as an argument adds what the fuzz targets need, "qt6" the Qt 6 set
# for a build with -DVOLTARYX_QT_MAJOR=6).
# Packages already present are skipped, so a second run costs a second.
set -euo pipefail

packages=(
  build-essential cmake pkg-config file ccache
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5charts5-dev
  qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite libsqlite3-dev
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
for arg in "$@"; do
  case "$arg" in
    fuzz) packages+=(clang libclang-rt-dev) ;;
    # Qt Charts on Qt 6 needs the OpenGL module's development files.
    qt6) packages+=(qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev qt6-5compat-dev
                    libqt6opengl6-dev libxkbcommon-dev libqt6sql6-sqlite
                    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools faketime sqlite3) ;;
  esac
done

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
