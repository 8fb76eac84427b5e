#!/usr/bin/env bash
# End to end over real JACK MIDI ports: starts a JACK server with the dummy
# driver and the standalone virtual DEQ2496, runs the editor's test against
# them, and stops both by process id, whatever the test's outcome. The test
# starts and stops one more device of its own (QUORVANE_E2E_DEVICE_PROGRAM).
#
#   run_jack_e2e.sh BUILD_DIR
#
# With KEEP_E2E_LOG set, the device's log is kept as /tmp/e2e-device.log.
set -euo pipefail

build=$(cd "$1" && pwd)
server="quorvane-e2e-$$"
device_name="DEQ2496-e2e-$$"
work=$(mktemp -d)
pids=()

cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    echo "--- jackd log"; cat "$work/jackd.log" 2>/dev/null || true
    echo "--- device log"; cat "$work/device.log" 2>/dev/null || true
  fi
  [ -n "${KEEP_E2E_LOG:-}" ] && cp "$work/device.log" /tmp/e2e-device.log
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT INT TERM

export JACK_DEFAULT_SERVER="$server"
export JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=offscreen

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)

# The server takes a moment to come up.
for _ in $(seq 1 100); do
  if jack_lsp -s "$server" >/dev/null 2>&1; then break; fi
  sleep 0.1
done
jack_lsp -s "$server" >/dev/null 2>&1 || { echo "jackd did not start"; exit 1; }

# The device's standard input is a FIFO the test writes edits "made on the
# device" into; this script keeps it open so the device never sees its end.
mkfifo "$work/device.in"
"$build/device/quorvane-virtual-deq2496" --api jack --name "$device_name" --device-byte 13 --verbose \
  <"$work/device.in" >"$work/device.log" 2>&1 &
pids+=($!)
exec 3>"$work/device.in"
for _ in $(seq 1 100); do
  if grep -q '^ready' "$work/device.log" 2>/dev/null; then break; fi
  sleep 0.1
done
grep -q '^ready' "$work/device.log" || { echo "the virtual device did not start"; exit 1; }

QUORVANE_E2E_DEVICE="$device_name" QUORVANE_E2E_DEVICE_INPUT="$work/device.in" \
  QUORVANE_E2E_DEVICE_PROGRAM="$build/device/quorvane-virtual-deq2496" "$build/tests/jack_e2e_test"
