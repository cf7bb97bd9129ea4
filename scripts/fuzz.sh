#!/usr/bin/env bash
# Builds a libFuzzer target with clang (address and undefined-behaviour
# sanitizers) and runs it:
#   scripts/fuzz.sh [seconds] [target]     (default 600, fuzz_decode)
# fuzz_decode: frame extraction and reply decoding.
# fuzz_files:  the work-file readers (configuration, run directory, channel
#              data file, DIY and professional files, DIY names).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${2:-fuzz_decode}
"$root/scripts/install-deps.sh" fuzz
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVOLTARYX_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$target"
case "$target" in
  fuzz_decode) seeds="$root/bench/fuzz-seeds"; corpus="$root/bench/fuzz-corpus" ;;
  *) seeds="$root/bench/${target/fuzz_/fuzz-seeds-}"; corpus="$root/bench/${target/fuzz_/fuzz-corpus-}" ;;
esac
mkdir -p "$corpus"
cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
QT_LOGGING_RULES='*.debug=false' "$build/bench/$target" -max_total_time="${1:-600}" -print_final_stats=1 \
  -artifact_prefix="$root/bench/" "$corpus"
