#!/usr/bin/env bash
# The editor over JACK: edit latency and CPU under a meter flood.
#
# Starts a JACK server of its own (dummy driver, 48 kHz, 256-frame period)
# and the standalone virtual DEQ2496, then bench/jack_latency: the editor
# connects to the device, makes EDITS graphic EQ edits and times each from
# the edit to its arrival beside the device (median, 99th percentile), then
# takes its own CPU time over FLOOD seconds on the "RTA & Meter" page, first
# quiet, then while the device streams meter messages. The xruns the server
# reports meanwhile are counted from its log. Stops what it started, by
# process id.
#
# Runs once for each backend (the native JACK client, then RtMidi's) against
# the same server and device, and prints the figures side by side as a
# Markdown table.
#
#   bash scripts/measure-jack.sh               (1200 edits, 30 s flood at 220 meter messages a second)
#   BUILD_DIR=dir EDITS=2000 FLOOD=30 METER_RATE=220 BACKENDS="native rtmidi" bash scripts/measure-jack.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
edits=${EDITS:-1200}
flood=${FLOOD:-30}
meter_rate=${METER_RATE:-220}
backends=${BACKENDS:-native rtmidi}
for program in bench/jack_latency device/quorvane-virtual-deq2496; do
  [ -x "$build/$program" ] || {
    echo "no $build/$program: cmake --build $build --target jack_latency quorvane-virtual-deq2496"
    exit 1
  }
done

# A fixed server name: should a run be killed, the next one takes over its
# entry in JACK's server registry (which has room for eight servers).
server="quorvane-measure"
device_name="DEQ2496-measure-$$"
work=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ]; then
    echo "--- jackd log"; cat "$work/jackd.log" 2>/dev/null || true
    echo "--- device log"; tail -20 "$work/device.log" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT INT TERM

export JACK_DEFAULT_SERVER="$server"
export JACK_NO_START_SERVER=1
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config"

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  jack_lsp -s "$server" >/dev/null 2>&1 && break
  sleep 0.1
done
jack_lsp -s "$server" >/dev/null 2>&1 || {
  echo "jackd did not start"
  grep -q 'Too many servers' "$work/jackd.log" &&
    echo "JACK's server registry is full: servers killed without a chance to leave it keep their entries" \
      "(while no jackd runs, removing /dev/shm/jack-shm-registry clears it)"
  exit 1
}

mkfifo "$work/device.in"
"$build/device/quorvane-virtual-deq2496" --api jack --name "$device_name" --device-byte 13 \
  <"$work/device.in" >"$work/device.log" 2>&1 &
pids+=($!)
exec 3>"$work/device.in"
for _ in $(seq 1 100); do
  grep -q '^ready' "$work/device.log" 2>/dev/null && break
  sleep 0.1
done
grep -q '^ready' "$work/device.log" || { echo "the virtual device did not start"; exit 1; }

# Each backend in turn against the same server and device: the native
# JACK client and RtMidi's.
value() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }' "$2"; }
for backend in $backends; do
  xruns_before=$(grep -ci xrun "$work/jackd.log" || true)
  editor_before=$(grep -i xrun "$work/jackd.log" | grep -Ec 'client = Quorvane(-[0-9]+)? was' || true)
  QUORVANE_MIDI_BACKEND="$backend" "$build/bench/jack_latency" --device "$device_name" --edits "$edits" \
    --flood "$flood" --device-input "$work/device.in" --meter-rate "$meter_rate" | tee "$work/$backend.txt"
  echo "xruns $(( $(grep -ci xrun "$work/jackd.log" || true) - xruns_before ))" >>"$work/$backend.txt"
  # The server names the client it was waiting for when a cycle ran late.
  echo "editor_xruns $(( $(grep -i xrun "$work/jackd.log" | grep -Ec 'client = Quorvane(-[0-9]+)? was' || true) - editor_before ))" \
    >>"$work/$backend.txt"
done

echo
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "JACK dummy driver, 48 kHz, 256 frames (server without real-time scheduling);" \
  "$edits edits; $flood s windows; device meters at $meter_rate messages a second"
row() {
  local label=$1 key=$2
  printf '| %s |' "$label"
  for backend in $backends; do printf ' %s |' "$(value "$key" "$work/$backend.txt")"; done
  printf '\n'
}
printf '| |'; for backend in $backends; do printf ' %s |' "$backend"; done; printf '\n'
printf '|---|'; for _ in $backends; do printf -- '---|'; done; printf '\n'
row "backend in use" backend
row "editor's JACK clients (target 1)" editor_clients
row "editor's JACK ports" editor_ports
row "period, ms" period_ms
row "edit to device, median ms" latency_median_ms
row "edit to device, p99 ms (target period + 1 ms)" latency_p99_ms
row "edit to device, max ms" latency_max_ms
row "edits arrived" edits
row "edits lost (target 0)" lost
row "CPU connected and quiet, % of a core (target < 2)" idle_cpu_percent
row "CPU under the meter stream, % of a core (target < 2)" cpu_percent
row "meter records applied a second" meters_applied_per_second
row "input hand-off wake-ups a second under the stream" input_wakeups_per_second
row "wake-ups a second by thread, quiet" idle_wakeups
row "wake-ups a second by thread, under the stream" flood_wakeups
row "xruns during the run, all clients" xruns
row "xruns naming the editor's client (target 0)" editor_xruns
grep -i xrun "$work/jackd.log" | sed 's/[0-9.]* usec/N usec/' | sort | uniq -c | sort -rn | head -5 || true
