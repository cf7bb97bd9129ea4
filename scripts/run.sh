#!/usr/bin/env bash
# Builds the project and starts it. With no tester attached, the tester
# simulator is started on a virtual port first, so the program has a
# tester to connect to.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
if [ "${VOLTARYX_QT:-5}" = 6 ]; then build=${VOLTARYX_BUILD_DIR:-$root/build-qt6}; else build=${VOLTARYX_BUILD_DIR:-$root/build}; fi

sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if ! ls /dev/ttyUSB* /dev/ttyACM* >/dev/null 2>&1; then
  "$build/sim/voltaryx-sim" --speed 10 &
  sim_pid=$!
  sleep 1
fi

if [ -x "$build/app/voltaryx" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
    exec_cmd=(xvfb-run -a "$build/app/voltaryx")
  else
    exec_cmd=("$build/app/voltaryx")
  fi
  # The program keeps its files below its working directory.
  workdir=${VOLTARYX_WORKDIR:-$root/run}
  mkdir -p "$workdir"
  (cd "$workdir" && "${exec_cmd[@]}")
elif [ -n "$sim_pid" ]; then
  echo "The tester simulator is running; press Ctrl+C to stop it."
  wait "$sim_pid"
fi
