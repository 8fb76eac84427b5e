#!/usr/bin/env bash
# Failure drills over real JACK MIDI ports (jack_drills_test). The test
# starts and stops its JACK server (dummy driver) and the standalone virtual
# DEQ2496 itself, since the drills kill them; it writes their process ids to
# a file, and this script stops whatever of them is left, whatever the
# test's outcome.
#
#   run_jack_drills.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
shift
work=$(mktemp -d)
server="quorvane-drills-$$"

cleanup() {
  local status=$?
  if [ -f "$work/pids" ]; then
    while read -r pid; do
      kill "$pid" 2>/dev/null || true
    done <"$work/pids"
  fi
  rm -rf "$work"
  # A server stopped under its clients leaves their semaphores behind.
  rm -f /dev/shm/jack_sem.*_"$server"-* 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT INT TERM

export JACK_DEFAULT_SERVER="$server"
export JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=offscreen
export QUORVANE_DRILL_PIDS="$work/pids"
export QUORVANE_DRILL_DEVICE="$build/device/quorvane-virtual-deq2496"
"$build/tests/jack_drills_test" "$@"
