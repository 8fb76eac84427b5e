#!/usr/bin/env bash
# Runs the state-agreement test on random seeds for MINUTES minutes (default
# 10) and keeps what it finds: each failing sequence, shrunk, as a .steps
# file in build/soak-findings/ (SOAK_FINDINGS overrides), with the seed in
# its name. Replay one with
#   QUORVANE_AGREEMENT_REPLAY=build/soak-findings/seed-N.steps \
#     QT_QPA_PLATFORM=offscreen build/tests/state_agreement_test
# Checks held back as known faults stay held back (SOAK_STRICT=1 counts
# them too). Builds the test first; exits 1 when anything was found.
#
#   soak.sh [MINUTES]   SOAK_STEPS steps per seed (default 400)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SOAK_BUILD:-$root/build}"
minutes="${1:-10}"
steps="${SOAK_STEPS:-400}"
findings="${SOAK_FINDINGS:-$build/soak-findings}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=ON >/dev/null
fi
cmake --build "$build" -j2 --target state_agreement_test
mkdir -p "$findings"

strict=()
[ -n "${SOAK_STRICT:-}" ] && strict=(QUORVANE_AGREEMENT_STRICT=1)
end=$(( $(date +%s) + minutes * 60 ))
runs=0
count() { find "$findings" -name 'seed-*' | wc -l; }
before=$(count)
while [ "$(date +%s)" -lt "$end" ]; do
  seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
  runs=$((runs + 1))
  if ! env QT_QPA_PLATFORM=offscreen "${strict[@]}" QUORVANE_AGREEMENT_SEEDS="$seed" \
      QUORVANE_AGREEMENT_STEPS="$steps" QUORVANE_AGREEMENT_FINDINGS="$findings" \
      "$build/tests/state_agreement_test" randomGesturesAndDeviceEventsKeepTheViewsInAgreement \
      >"$findings/last.log" 2>&1; then
    # A crash writes no steps: keep the log instead.
    [ -f "$findings/seed-$seed.steps" ] || mv "$findings/last.log" "$findings/seed-$seed.log"
    echo "seed $seed: found something; kept in $findings/seed-$seed.*"
  fi
done
rm -f "$findings/last.log"
after=$(count)
echo "$runs seeds of $steps steps in $minutes min; $((after - before)) new findings in $findings"
[ "$after" -eq "$before" ]
