#!/usr/bin/env bash
# Sets up, builds and starts the editor.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
configure_and_build -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF
exec "$build/app/quorvane" "$@"
