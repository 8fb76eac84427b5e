# Shared by the scripts: installs what a fresh Debian 12 machine lacks, then
# configures and builds into build/.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

# Building and running the editor and the virtual device.
editor_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  librtmidi-dev libasound2-dev libjack-jackd2-dev libjpeg-dev
)
# The tests and benchmarks: GoogleTest, Google Benchmark, the JACK server of
# the end-to-end tests, ccache, which lets a rebuild reuse compilations, and
# the virtual X server with xprop of the window title test and xdotool of
# the new user's test.
test_packages=(ccache libgtest-dev libbenchmark-dev jackd2 xvfb x11-utils xdotool)
# PipeWire and its JACK library: the end-to-end test runs against it too.
test_packages+=(pipewire pipewire-jack)
# Making and checking the Debian package (dpkg-shlibdeps, lintian, the
# desktop entry's and AppStream checks, the PNG icons).
package_packages=(dpkg-dev lintian desktop-file-utils appstream librsvg2-bin)
# The libFuzzer targets: clang and its fuzzer and sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)

# install_missing_packages PACKAGE...: installs those not installed yet.
install_missing_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  # jackd2 asks about real-time priority; the default answer is fine here.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$build" -j "$(nproc)"
}
