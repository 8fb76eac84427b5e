#!/usr/bin/env bash
# End to end over real JACK MIDI ports: starts a JACK server of its own and
# the standalone virtual DEQ2496, runs the editor's test against them, and
# stops them by process id, whatever the test's outcome: the device first,
# then the server, so that JACK can clean up. The test starts and stops one
# more device of its own (QUORVANE_E2E_DEVICE_PROGRAM).
#
#   run_jack_e2e.sh BUILD_DIR [jackd|pipewire] [BACKEND]
#
# The server is jackd (dummy driver, the default) or PipeWire (its own
# runtime directory, the clients through pw-jack). A server that is not
# installed skips the test (status 77). BACKEND, when given, is exported
# as QUORVANE_MIDI_BACKEND. QUORVANE_E2E_TESTS may name the test functions
# to run (all by default). With KEEP_E2E_LOG set, the device's log is kept
# as /tmp/e2e-device.log.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=jack_common.sh
source "$here/jack_common.sh"

build=$(cd "$1" && pwd)
kind=${2:-jackd}
if [ $# -ge 3 ]; then export QUORVANE_MIDI_BACKEND="$3"; fi

if ! jack_server_installed "$kind"; then
  echo "SKIP: $kind (and jack_lsp) not installed"
  exit "$jack_skip_status"
fi

server="quorvane-e2e-$kind-$$"
device_name="DEQ2496-e2e-$$"
work=$(mktemp -d)
device_pid=
server_log_shown=

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  exec 3>&-
  [ -n "$device_pid" ] && stop_pid "$device_pid"
  stop_jack_server || status=1
  if [ "$status" -ne 0 ] && [ -z "$server_log_shown" ]; then
    echo "--- $kind log"; cat "$work/server.log" 2>/dev/null || true
    echo "--- device log"; cat "$work/device.log" 2>/dev/null || true
  fi
  [ -n "${KEEP_E2E_LOG:-}" ] && cp "$work/device.log" /tmp/e2e-device.log
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export QT_QPA_PLATFORM=offscreen

if ! start_jack_server "$kind" "$server" "$work"; then
  server_log_shown=1
  exit 1
fi

# The device's standard input is a FIFO the test writes edits "made on the
# device" into; this script keeps it open so the device never sees its end.
mkfifo "$work/device.in"
"${jack_client[@]}" "$build/device/quorvane-virtual-deq2496" --api jack --name "$device_name" --device-byte 13 --verbose \
  <"$work/device.in" >"$work/device.log" 2>&1 &
device_pid=$!
exec 3>"$work/device.in"
# A busy machine may take its time; the device says when its ports exist.
deadline=$((SECONDS + 60))
until grep -q '^ready' "$work/device.log" 2>/dev/null; do
  if ! pid_alive "$device_pid" || [ "$SECONDS" -ge "$deadline" ]; then
    echo "the virtual device did not start"
    exit 1
  fi
  sleep 0.1
done

status=0
QUORVANE_E2E_DEVICE="$device_name" QUORVANE_E2E_DEVICE_INPUT="$work/device.in" \
  QUORVANE_E2E_DEVICE_PROGRAM="$build/device/quorvane-virtual-deq2496" \
  "${jack_client[@]}" "$build/tests/jack_e2e_test" ${QUORVANE_E2E_TESTS:-} || status=$?
exit "$status"
