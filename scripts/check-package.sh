#!/usr/bin/env bash
# Builds the Debian package in a configured and built build directory and
# checks it: lintian must report no errors, and the desktop entry and the
# AppStream metainfo must validate. Any failure fails the script.
#
#   bash scripts/check-package.sh [BUILD_DIR]    (default: build)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

desktop-file-validate "$root/packaging/quorvane.desktop"
appstreamcli validate --no-net "$root/packaging/io.github.quorvane.Quorvane.metainfo.xml"

# A package left from an earlier version must not be the one checked.
rm -f "$build"/quorvane_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/quorvane_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no package" >&2; exit 1; }
dpkg-deb --info "${debs[0]}"
lintian --fail-on error "${debs[0]}"
echo "package checks passed: ${debs[0]}"
