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
#   bash scripts/measure-jack.sh               (1200 edits, 30 s flood at 220 meter messages a second)
#   BUILD_DIR=dir EDITS=2000 FLOOD=30 METER_RATE=220 bash scripts/measure-jack.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
edits=${EDITS:-1200}
flood=${FLOOD:-30}
meter_rate=${METER_RATE:-220}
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

xruns_before=$(grep -ci xrun "$work/jackd.log" || true)
"$build/bench/jack_latency" --device "$device_name" --edits "$edits" --flood "$flood" \
  --device-input "$work/device.in" --meter-rate "$meter_rate" | tee "$work/result.txt"
xruns=$(( $(grep -ci xrun "$work/jackd.log" || true) - xruns_before ))
# The editor's own clients are "Quorvane" and "Quorvane-NN".
editor_xruns=$(grep -i xrun "$work/jackd.log" | grep -c 'client = Quorvane' || true)

value() { awk -v k="$1" '$1 == k { print $2 }' "$work/result.txt"; }
echo
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "JACK dummy driver, 48 kHz, 256 frames: period $(value period_ms) ms (server without real-time scheduling)"
echo "edit to device over $(value edits) edits: median $(value latency_median_ms) ms, p99 $(value latency_p99_ms) ms," \
  "max $(value latency_max_ms) ms (target <= period + 1 ms)"
echo "editor CPU while connected and quiet: $(value idle_cpu_percent) % of a core"
echo "meter flood: $(value meters_per_second) messages a second for $(value flood_seconds) s:" \
  "editor CPU $(value cpu_percent) % of a core (target < 2 %)"
echo "xruns reported by the server during the run: $xruns, of them for the editor's clients: $editor_xruns"
grep -i xrun "$work/jackd.log" | sort | uniq -c | sort -rn | head -5 || true
