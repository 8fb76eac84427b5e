#!/usr/bin/env bash
# Start-up of the editor on Qt's offscreen platform: the time from launch to
# the window's first show and first paint, the processor time used until
# then (which, unlike the times, hardly changes with the machine's load),
# and the resident memory once it is painted (VmRSS, and its peak VmHWM).
# The editor reports these itself when QUORVANE_MEASURE=startup, then quits.
# Prints every run and the medians.
#
#   bash scripts/measure-startup.sh [RUNS]     (default 7)
#   BUILD_DIR=dir bash scripts/measure-startup.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-7}
editor="$build/app/quorvane"
[ -x "$editor" ] || { echo "no editor at $editor: build it first (bash scripts/run-editor.sh or cmake --build)"; exit 1; }

export QT_QPA_PLATFORM=offscreen
# Neither JACK nor a sound server is started for this.
export JACK_NO_START_SERVER=1
# A fresh place for the editor's settings: every run starts with no ports
# remembered, and the user's own settings stay as they are.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME="$config"

# One run untimed, so that every timed run finds the libraries in the page cache.
QUORVANE_MEASURE=startup "$editor" >/dev/null 2>&1 || true

shown=() painted=() cpu=() rss=() hwm=()
for _ in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  out=$(QUORVANE_MEASURE=startup timeout 20 "$editor" 2>/dev/null)
  s=$(awk '$1 == "shown" { print $2 }' <<<"$out")
  p=$(awk '$1 == "painted" { print $2 }' <<<"$out")
  c=$(awk '$1 == "cpu_ms" { print $2 }' <<<"$out")
  r=$(awk '$1 == "VmRSS" { print $2 }' <<<"$out")
  h=$(awk '$1 == "VmHWM" { print $2 }' <<<"$out")
  [ -n "$s" ] && [ -n "$p" ] && [ -n "$r" ] || { echo "the editor did not report: $out"; exit 1; }
  shown+=($(( (s - start) / 1000 )))
  painted+=($(( (p - start) / 1000 )))
  cpu+=("$c")
  rss+=("$r")
  hwm+=("$h")
  awk -v s="${shown[-1]}" -v p="${painted[-1]}" -v c="$c" -v r="$r" -v h="$h" 'BEGIN {
    printf "run: shown %6.1f ms  painted %6.1f ms  CPU %6.1f ms  VmRSS %5.1f MB  VmHWM %5.1f MB\n",
      s / 1000, p / 1000, c, r / 1024, h / 1024 }'
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v n="$runs" -v s="$(median "${shown[@]}")" -v p="$(median "${painted[@]}")" -v c="$(median "${cpu[@]}")" \
  -v r="$(median "${rss[@]}")" -v h="$(median "${hwm[@]}")" 'BEGIN {
  printf "median of %d runs: launch to shown %.1f ms, to painted %.1f ms (target < 500 ms), CPU until painted %.1f ms\n",
    n, s / 1000, p / 1000, c
  printf "resident memory once painted: VmRSS %.1f MB, peak VmHWM %.1f MB (target < 80 MB)\n", r / 1024, h / 1024 }'
