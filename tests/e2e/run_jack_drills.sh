#!/usr/bin/env bash
# Failure drills over real JACK MIDI ports (jack_drills_test). The test
# starts and stops its JACK servers (jackd, dummy driver, one per drill) and
# the standalone virtual DEQ2496 itself, since the drills kill them; it
# writes their roles and process ids to a file, and this script stops
# whatever of them is left, whatever the test's outcome: devices first,
# then servers, so that JACK can clean up. It then checks that no server of
# the run left semaphores in /dev/shm or its entry in JACK's registry.
#
#   run_jack_drills.sh BUILD_DIR [BACKEND] [DRILL...]
#
# BACKEND (native or rtmidi), when given, is exported as
# QUORVANE_MIDI_BACKEND; the other arguments go to the test (drill names).
# jackd not installed skips the test (status 77).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=jack_common.sh
source "$here/jack_common.sh"

build=$(cd "$1" && pwd)
shift
case ${1:-} in
  native | rtmidi)
    export QUORVANE_MIDI_BACKEND="$1"
    shift
    ;;
esac

if ! jack_server_installed jackd; then
  echo "SKIP: jackd (and jack_lsp) not installed"
  exit "$jack_skip_status"
fi

work=$(mktemp -d)
server="quorvane-drills-$$"

# Whether process PID is one the test started in this run (it carries the
# run's pid file in its environment), not a later process with a reused id.
started_here() {
  tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -q -x -F "QUORVANE_DRILL_PIDS=$work/pids"
}

# Stops the processes of ROLE the test noted and left running.
stop_left() {
  [ -f "$work/pids" ] || return 0
  local role pid
  while read -r role pid; do
    if [ "$role" = "$1" ] && pid_alive "$pid" && started_here "$pid"; then
      echo "stopping the $role left running ($pid)"
      stop_pid "$pid"
    fi
  done <"$work/pids"
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  stop_left device
  stop_left jackd
  # A server stopped under its clients (a drill does so) leaves their
  # semaphores behind: JACK removes a client's only when it closes.
  if [ -f "$work/pids" ]; then
    local role name
    while read -r role name; do
      [ "$role" = stopped-under-clients ] && rm -f /dev/shm/jack_sem.*_"$name"_*
    done <"$work/pids"
  fi
  local left
  left=$(cd /dev/shm && ls -d jack_sem.*_"$server"-* 2>/dev/null || true)
  if [ -n "$left" ]; then
    echo "JACK left semaphores of this run's servers in /dev/shm:" $left
    status=1
  fi
  if jack_registry_names "$server-"; then
    echo "JACK's registry (/dev/shm/jack-shm-registry) still names a server of this run ($server-N)"
    status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export JACK_DEFAULT_SERVER="$server"
export JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=offscreen
export QUORVANE_DRILL_PIDS="$work/pids"
export QUORVANE_DRILL_DEVICE="$build/device/quorvane-virtual-deq2496"
"$build/tests/jack_drills_test" "$@"
