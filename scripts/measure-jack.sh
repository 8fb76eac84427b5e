#!/usr/bin/env bash
# The editor over JACK: edit latency and CPU under a meter flood.
#
# Starts a JACK server of its own (jackd with the dummy driver, or with
# SERVER=pipewire a PipeWire of its own reached through pw-jack; 48 kHz,
# 256-frame period) and the standalone virtual DEQ2496, then bench/jack_latency: the editor
# connects to the device, makes EDITS graphic EQ edits and times each from
# the edit to its arrival beside the device (median, 99th percentile), then
# takes its own CPU time over FLOOD seconds on the "RTA & Meter" page, first
# quiet, then while the device streams meter messages. The xruns meanwhile
# are counted from jackd's log, which names the late client, or under
# PipeWire as the late cycles a JACK client is told of. Stops what it started, by
# process id.
#
# Runs once for each backend (the native JACK client, then RtMidi's) against
# the same server (a fresh device each), and prints the figures side by side as a
# Markdown table.
#
#   bash scripts/measure-jack.sh               (1200 edits, 30 s flood at 220 meter messages a second)
#   SERVER=pipewire bash scripts/measure-jack.sh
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

server_kind=${SERVER:-jackd}
source "$root/tests/e2e/jack_common.sh"
jack_server_installed "$server_kind" || { echo "the $server_kind server is not installed"; exit 1; }

# A fixed server name: should a run be killed, the next one takes over its
# entry in JACK's server registry (which has room for eight servers).
server="quorvane-measure"
device_name="DEQ2496-measure-$$"
work=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do stop_pid "$pid" 10; done
  stop_jack_server || true
  if [ "$status" -ne 0 ]; then
    echo "--- server log"; tail -40 "$work/server.log" 2>/dev/null || true
    echo "--- device log"; tail -20 "$work/device.log" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT INT TERM

export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config"
start_jack_server "$server_kind" "$server" "$work"
if [ "$server_kind" = pipewire ]; then
  # The same period as the jackd run, for the whole graph (a client's own
  # request only counts once the graph settles) and for each client.
  pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
  pw-metadata -n settings 0 clock.force-quantum 256 >/dev/null
  jack_client=(pw-jack -p 256 -s 48000)
fi

# A fresh virtual device for each backend, on the same server: under
# PipeWire the device's RtMidi output port is given no buffer any more once
# the previous editor's connection to it is gone.
device_pid=
start_device() {
  rm -f "$work/device.in"
  mkfifo "$work/device.in"
  "${jack_client[@]}" "$build/device/quorvane-virtual-deq2496" --api jack --name "$device_name" --device-byte 13 \
    <"$work/device.in" >"$work/device.log" 2>&1 &
  device_pid=$!
  pids+=("$device_pid")
  exec 3>"$work/device.in"
  for _ in $(seq 1 100); do
    grep -q '^ready' "$work/device.log" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^ready' "$work/device.log" || { echo "the virtual device did not start"; exit 1; }
}
stop_device() {
  exec 3>&-
  stop_pid "$device_pid" 10
}

# Each backend in turn against the same server: the native JACK client and
# RtMidi's.
value() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }' "$2"; }
for backend in $backends; do
  start_device
  xruns_before=$(grep -ci xrun "$work/server.log" || true)
  editor_before=$(grep -i xrun "$work/server.log" | grep -Ec 'client = Quorvane(-[0-9]+)? was' || true)
  QUORVANE_MIDI_BACKEND="$backend" "${jack_client[@]}" "$build/bench/jack_latency" --device "$device_name" --edits "$edits" \
    --flood "$flood" --device-input "$work/device.in" --meter-rate "$meter_rate" | tee "$work/$backend.txt"
  if [ "$server_kind" = jackd ]; then
    echo "xruns $(( $(grep -ci xrun "$work/server.log" || true) - xruns_before ))" >>"$work/$backend.txt"
    # jackd names the client it was waiting for when a cycle ran late.
    echo "editor_xruns $(( $(grep -i xrun "$work/server.log" | grep -Ec 'client = Quorvane(-[0-9]+)? was' || true) - editor_before ))" \
      >>"$work/$backend.txt"
  else
    # PipeWire tells its JACK clients of late cycles but names none: those
    # told to the measuring client while the edits ran.
    echo "xruns $(value listener_xruns "$work/$backend.txt")" >>"$work/$backend.txt"
    echo "editor_xruns not named by the server" >>"$work/$backend.txt"
  fi
  stop_device
done

echo
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$server_kind" = jackd ]; then
  server_text="jackd $(jackd --version 2>/dev/null | sed -n 's/^jackdmp version \([^ ]*\).*/\1/p'), dummy driver"
else
  server_text="PipeWire $(pipewire --version 2>/dev/null | sed -n 's/.*libpipewire \([0-9.]*\).*/\1/p' | head -1) through pw-jack, no device"
fi
echo "$server_text, 48 kHz, 256 frames (server without real-time scheduling);" \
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
grep -i xrun "$work/server.log" | sed 's/[0-9.]* usec/N usec/' | sort | uniq -c | sort -rn | head -5 || true
