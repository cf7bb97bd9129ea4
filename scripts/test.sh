#!/usr/bin/env bash
# Builds everything and runs every test; ends with ctest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
if [ "${VOLTARYX_QT:-5}" = 6 ]; then build=${VOLTARYX_BUILD_DIR:-$root/build-qt6}; else build=${VOLTARYX_BUILD_DIR:-$root/build}; fi
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"$(nproc)" --timeout 900
