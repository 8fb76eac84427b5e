#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one of them, then prints one
# table: each benchmark's time (median of the repetitions), the MIDI bytes
# its iteration carries, the time those bytes take on the device's cable
# (31250 baud, ten bits a byte: 320 µs a byte) and the time as a share of
# it; then the targets against what was measured.
#
#   bash scripts/run-benchmarks.sh            builds into build/ (as the test command)
#   BUILD_DIR=dir bash scripts/run-benchmarks.sh
#   REPETITIONS=5 FILTER=Dump bash scripts/run-benchmarks.sh
#
# The JSON of every program stays in BUILD_DIR/bench-results/.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages "${editor_packages[@]}" "${test_packages[@]}" python3

build=${BUILD_DIR:-$build}
repetitions=${REPETITIONS:-3}
filter=${FILTER:-.}

# A new build directory gets the test command's settings; an existing one
# keeps its own (it must be a Release build to give figures worth reading).
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVANE_TESTS=ON -DQUORVANE_BENCH=ON -DQUORVANE_WERROR=ON >/dev/null
fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" || echo "warning: $build is not a Release build" >&2

# Every Google Benchmark program: the targets named *_bench.
mapfile -t programs < <(sed -n 's/^add_executable(\([A-Za-z0-9_]*_bench\) .*/\1/p' "$root/bench/CMakeLists.txt")
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}"

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
for program in "${programs[@]}"; do
  echo "running $program" >&2
  "$build/bench/$program" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/$program.json" \
    --benchmark_out_format=json >/dev/null
done

echo
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$results" <<'EOF'
import json, pathlib, sys

CABLE_US_PER_BYTE = 320.0
rows = []
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    for b in json.loads(path.read_text())["benchmarks"]:
        if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
        name = b.get("run_name", b["name"]).removesuffix("_median")
        rows.append((path.stem, name, b["real_time"] * scale, b.get("bytes")))

def fmt_time(us):
    return f"{us / 1000:.2f} ms" if us >= 1000 else f"{us:.3g} µs" if us >= 1 else f"{us * 1000:.3g} ns"

print(f"{'benchmark':<48} {'time':>10} {'bytes':>7} {'cable':>10} {'ratio':>8}")
by_name = {}
for program, name, us, nbytes in rows:
    by_name[name] = (us, nbytes)
    if nbytes:
        cable = nbytes * CABLE_US_PER_BYTE
        print(f"{name:<48} {fmt_time(us):>10} {nbytes:>7.0f} {fmt_time(cable):>10} {100 * us / cable:>7.3f}%")
    else:
        print(f"{name:<48} {fmt_time(us):>10} {'-':>7} {'-':>10} {'-':>8}")

print()
worst = max(((100 * us / (n * CABLE_US_PER_BYTE), name) for name, (us, n) in by_name.items() if n), default=None)
def target(text, ok, measured):
    print(f"{'met ' if ok else 'MISS'}  {text:<40} {measured}")
if worst:
    target("every ratio under 2 %", worst[0] < 2, f"highest {worst[0]:.3f}% ({worst[1]})")
for text, name, limit in [("full-dump decode + apply under 2 ms", "BM_FullDumpDecodeAndApply", 2000),
                          ("screen dump decode + paint under 1 ms", "BM_ScreenDumpPainted", 1000),
                          ("GEQ drag step well under 1 ms", "BM_BandMouseMoveEvent", 1000)]:
    if name in by_name:
        us = by_name[name][0]
        target(text, us < limit, fmt_time(us))
EOF
