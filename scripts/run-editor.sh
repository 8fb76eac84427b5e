#!/usr/bin/env bash
# Sets up, builds and starts the editor. Installs only what building and
# running the editor needs; the test command installs the rest.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages "${editor_packages[@]}"
configure_and_build -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF
exec "$build/app/quorvane" "$@"
