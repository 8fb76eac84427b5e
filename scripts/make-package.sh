#!/usr/bin/env bash
# Builds the Debian package the way Debian builds its own: a build of its own
# in build-deb/ with the distribution's compiler and linker flags from
# dpkg-buildflags, every hardening feature on (_FORTIFY_SOURCE, the stack
# protector, read-only relocations bound at start-up), then `cpack -G DEB`,
# which strips the programs (packaging/cpack.cmake).
#
#   bash scripts/make-package.sh       makes build-deb/quorvane_<version>_amd64.deb
#   PACKAGE_BUILD=dir bash scripts/make-package.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages "${editor_packages[@]}" "${package_packages[@]}"

package_build=${PACKAGE_BUILD:-$root/build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Release keeps -DNDEBUG, as in the build the tests check; the optimisation
# and the rest come from Debian's flags.
cmake -S "$root" -B "$package_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
  -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF >/dev/null
cmake --build "$package_build" -j "$(nproc)"

# A package left from an earlier version must not be the one installed or checked.
rm -f "$package_build"/quorvane_*.deb
(cd "$package_build" && cpack -G DEB)
debs=("$package_build"/quorvane_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no package" >&2; exit 1; }
echo "package: ${debs[0]}"
