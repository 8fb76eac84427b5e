#!/usr/bin/env bash
# Sets up, builds everything (editor, virtual device, tests, benchmarks) and
# runs every test: units, widget tests on the offscreen platform, and the
# end-to-end test over a JACK server of its own; then builds the Debian
# package and checks it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
configure_and_build -DQUORVANE_TESTS=ON -DQUORVANE_BENCH=ON -DQUORVANE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# The Debian package, checked by lintian, with the desktop entry and the
# AppStream metainfo validated.
bash "$root/scripts/check-package.sh" "$build"
