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
)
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

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
