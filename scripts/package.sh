#!/usr/bin/env bash
# Builds the Debian package (program, simulator, export tool) into
# ./build-deb (or $VOLTARYX_PACKAGE_DIR) and prints the .deb's path.
# Install it with: sudo apt-get install ./build-deb/voltaryx_<version>_<arch>.deb
# VOLTARYX_QT=6 packages a Qt 6 build instead, from ./build-deb-qt6.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qt=${VOLTARYX_QT:-5}
if [ "$qt" = 6 ]; then
  "$root/scripts/install-deps.sh" qt6
  build=${VOLTARYX_PACKAGE_DIR:-$root/build-deb-qt6}
else
  "$root/scripts/install-deps.sh"
  build=${VOLTARYX_PACKAGE_DIR:-$root/build-deb}
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so that another clone hits the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVOLTARYX_BUILD_TESTS=OFF -DVOLTARYX_BUILD_BENCH=OFF -DVOLTARYX_QT_MAJOR="$qt" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/voltaryx_*.deb | head -n 1)
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
