#!/usr/bin/env bash
# Builds the libFuzzer target for frame extraction and reply decoding with
# clang (address and undefined-behaviour sanitizers) and runs it.
#   scripts/fuzz.sh [seconds]     (default 600)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" fuzz
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVOLTARYX_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_decode
corpus="$root/bench/fuzz-corpus"
mkdir -p "$corpus"
cp -n "$root"/bench/fuzz-seeds/* "$corpus"/ 2>/dev/null || true
QT_LOGGING_RULES='*.debug=false' "$build/bench/fuzz_decode" -max_total_time="${1:-600}" -print_final_stats=1 "$corpus"
