#!/usr/bin/env bash
# The test command.
#
#   bash scripts/run-tests.sh         builds once into build/ (Release: the
#                                     editor, the virtual device and the
#                                     tests, warnings as errors)
#                                     and runs every test of that build: the
#                                     units, the widget tests on the offscreen
#                                     platform, the end-to-end test and the
#                                     failure drills over a JACK server of
#                                     their own, and the fuzz targets' seed
#                                     corpora replayed
#   bash scripts/run-tests.sh --all   builds the benchmarks into build/ too
#                                     (they are run by hand, not measured
#                                     here), then also builds the Debian
#                                     package with
#                                     Debian's flags and checks it, runs the
#                                     whole suite built with AddressSanitizer
#                                     and UndefinedBehaviorSanitizer
#                                     (build-asan/), the MIDI hand-off tests
#                                     with ThreadSanitizer (build-tsan/) and
#                                     every fuzz target for a bounded time
#                                     (build-fuzz/, scripts/run-fuzz.sh)
#
# Installs what is missing first. Each step's time is printed at the end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

all=false
case "${1:-}" in
  "") ;;
  --all) all=true ;;
  *) echo "usage: bash scripts/run-tests.sh [--all]" >&2; exit 2 ;;
esac

if $all; then
  install_missing_packages "${editor_packages[@]}" "${test_packages[@]}" "${package_packages[@]}" "${fuzz_packages[@]}"
else
  install_missing_packages "${editor_packages[@]}" "${test_packages[@]}"
fi

timings=()
step_start=$SECONDS
step_done() {
  timings+=("$(printf '%-34s %4d s' "$1" $((SECONDS - step_start)))")
  step_start=$SECONDS
}
report_timings() {
  echo "--- time per step"
  printf '%s\n' "${timings[@]}"
  echo "$(printf '%-34s %4d s' "in all" "$SECONDS"), $(nproc) cores, load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
}
trap report_timings EXIT

# The benchmarks are only compiled by --all: nothing here runs them.
bench=OFF
$all && bench=ON
configure_and_build -DQUORVANE_TESTS=ON -DQUORVANE_BENCH="$bench" -DQUORVANE_WERROR=ON
# Nor are the development aids that draw pictures for the README.
$all && cmake --build "$build" -j "$(nproc)" --target render_pages render_room_eq
step_done "build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
step_done "tests"

$all || exit 0

# The Debian package, built with Debian's flags in build-deb/ and checked by
# lintian, with the desktop entry and the AppStream metainfo validated.
bash "$root/scripts/check-package.sh"
step_done "package check"

# Sanitizers report through the test's exit status; the suppressions name
# each finding they spare and why (see the files).
sanitizers="$root/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1:suppressions=$sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitizers/tsan.supp"

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUORVANE_SANITIZE=ON -DQUORVANE_TESTS=ON \
  -DQUORVANE_BENCH=OFF -DQUORVANE_WERROR=ON
cmake --build "$root/build-asan" -j "$(nproc)"
step_done "build, ASan + UBSan"
# The end-to-end tests' real-time deadlines (on every backend and server)
# do not hold at the sanitized build's pace; the failure drills run here too.
ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j "$(nproc)" -E '^jack_e2e'
step_done "tests, ASan + UBSan"

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUORVANE_TSAN=ON -DQUORVANE_TESTS=ON \
  -DQUORVANE_BENCH=OFF -DQUORVANE_WERROR=ON
cmake --build "$root/build-tsan" -j "$(nproc)" --target midi_tests midi_handoff_tests
ctest --test-dir "$root/build-tsan" --output-on-failure --no-tests=error -R '^(midi_tests|midi_handoff_tests)$'
step_done "MIDI hand-off, TSan"

bash "$root/scripts/run-fuzz.sh" 20
step_done "fuzzing, 20 s a target"
