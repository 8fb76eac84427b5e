#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each for a bounded
# time over a copy of its seed corpus (tests/fuzz/corpus/<target>), so the
# runs never write into the source tree. Fails when a target crashes, hangs
# or breaks one of its checks; the input that did it is kept in
# build-fuzz/findings/. Prints the executions each target reached.
#
#   run-fuzz.sh [SECONDS_PER_TARGET]     default 20; FUZZ_JOBS targets at once
#                                        (default: the number of cores)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-20}"
jobs="${FUZZ_JOBS:-$(nproc)}"

CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVANE_FUZZ=ON -DQUORVANE_SANITIZE=ON -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF -DQUORVANE_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

mapfile -t targets < <(find "$root/tests/fuzz/corpus" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/findings"
mkdir -p "$findings"

run_one() {
  local target=$1
  mkdir -p "$work/$target"
  cp "$root/tests/fuzz/corpus/$target/"* "$work/$target/"
  # -timeout: one input taking a second is a hang; -rss_limit_mb bounds memory.
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=1024 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
    echo ok >"$work/$target.status"
  else
    echo FAILED >"$work/$target.status"
  fi
}

running=0
for target in "${targets[@]}"; do
  [ -x "$build/tests/fuzz/$target" ] || { echo "no fuzz target $target"; exit 1; }
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-22s %12s %10s %8s  %s\n' target executions "exec/s" corpus result
for target in "${targets[@]}"; do
  log="$work/$target.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(find "$work/$target" -type f | wc -l)
  result=$(cat "$work/$target.status")
  printf '%-22s %12s %10s %8s  %s\n' "$target" "${execs:-?}" "${rate:-?}" "$units" "$result"
  if [ "$result" != ok ]; then
    status=1
    echo "--- $target"
    grep -E 'ERROR|SUMMARY|check failed|Test unit written|runtime error' "$log" | head -20 || tail -30 "$log"
  fi
done
exit "$status"
