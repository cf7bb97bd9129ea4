#!/usr/bin/env bash
# Configures and builds the project into ./build (or $VOLTARYX_BUILD_DIR).
# VOLTARYX_QT=6 builds with Qt 6 instead of Qt 5.15, into ./build-qt6.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qt=${VOLTARYX_QT:-5}
if [ "$qt" = 6 ]; then
  "$root/scripts/install-deps.sh" qt6
  build=${VOLTARYX_BUILD_DIR:-$root/build-qt6}
else
  "$root/scripts/install-deps.sh"
  build=${VOLTARYX_BUILD_DIR:-$root/build}
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so that another clone hits the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" -DVOLTARYX_QT_MAJOR="$qt" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
