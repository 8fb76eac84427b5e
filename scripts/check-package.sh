#!/usr/bin/env bash
# Makes the Debian package (scripts/make-package.sh, in build-deb/) and checks
# it: lintian at info level must report nothing but what
# packaging/lintian-overrides accepts, the desktop entry and the AppStream
# metainfo must validate, and the PNG icons must be in it. Any failure fails
# the script.
#
#   bash scripts/check-package.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages "${editor_packages[@]}" "${package_packages[@]}"

package_build=${PACKAGE_BUILD:-$root/build-deb}
desktop-file-validate "$root/packaging/io.github.quorvane.quorvane.desktop"
appstreamcli validate --no-net --pedantic "$root/packaging/io.github.quorvane.quorvane.metainfo.xml"

bash "$root/scripts/make-package.sh"
debs=("$package_build"/quorvane_*.deb)
dpkg-deb --info "${debs[0]}"
# The listing is read whole first: grep -q would stop reading early and, under
# pipefail, dpkg-deb's broken pipe would fail the check.
contents=$(dpkg-deb --contents "${debs[0]}")
grep -q '/icons/hicolor/48x48/apps/quorvane.png$' <<<"$contents" ||
  { echo "the package has no PNG icons (rsvg-convert missing at configure time?)" >&2; exit 1; }
# Every tag from info level up fails the check, overridden ones aside.
lintian --display-info --fail-on error,warning,info "${debs[0]}"
echo "package checks passed: ${debs[0]}"
