#!/usr/bin/env bash
# Sets up, builds everything (editor, virtual device, tests, benchmarks) and
# runs every test: units, widget tests on the offscreen platform, the
# end-to-end test and the failure drills over a JACK server of its own; then
# builds the Debian package and checks it. Then the reliability checks: the
# whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), the MIDI hand-off tests with ThreadSanitizer (build-tsan/)
# and every fuzz target for a bounded time (build-fuzz/, scripts/run-fuzz.sh).
# Each step's time is printed at the end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# The fuzz targets need clang and its libFuzzer runtime.
packages+=(clang libclang-rt-14-dev)
# The window title test reads the title from a virtual X server.
packages+=(xvfb x11-utils)
install_missing_packages

timings=()
step_start=$SECONDS
step_done() {
  timings+=("$(printf '%-34s %4d s' "$1" $((SECONDS - step_start)))")
  step_start=$SECONDS
}
report_timings() {
  echo "--- time per step"
  printf '%s\n' "${timings[@]}"
}
trap report_timings EXIT

configure_and_build -DQUORVANE_TESTS=ON -DQUORVANE_BENCH=ON -DQUORVANE_WERROR=ON
step_done "build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
step_done "tests"
# The Debian package, checked by lintian, with the desktop entry and the
# AppStream metainfo validated.
bash "$root/scripts/check-package.sh" "$build"
step_done "package check"

# Sanitizers report through the test's exit status; the suppressions name
# the system libraries' own findings (see the files).
sanitizers="$root/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitizers/tsan.supp"

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUORVANE_SANITIZE=ON -DQUORVANE_TESTS=ON \
  -DQUORVANE_BENCH=OFF -DQUORVANE_WERROR=ON
cmake --build "$root/build-asan" -j "$(nproc)"
step_done "build, ASan + UBSan"
# The end-to-end test's real-time deadlines do not hold at the sanitized
# build's pace; the failure drills run here too.
ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)" -E '^jack_e2e$'
step_done "tests, ASan + UBSan"

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUORVANE_TSAN=ON -DQUORVANE_TESTS=ON \
  -DQUORVANE_BENCH=OFF -DQUORVANE_WERROR=ON
cmake --build "$root/build-tsan" -j "$(nproc)" --target midi_tests midi_handoff_tests
ctest --test-dir "$root/build-tsan" --output-on-failure -R '^(midi_tests|midi_handoff_tests)$'
step_done "MIDI hand-off, TSan"

bash "$root/scripts/run-fuzz.sh" 20
step_done "fuzzing, 20 s a target"
