# Shared by run-editor.sh and run-tests.sh: installs what a fresh Debian 12
# machine lacks, then configures and builds into build/.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2
  libjpeg-dev libgtest-dev libbenchmark-dev
  librsvg2-bin dpkg-dev lintian desktop-file-utils appstream
)
# PipeWire and its JACK library: the end-to-end test runs against it too.
packages+=(pipewire pipewire-jack)

install_missing_packages() {
  local missing=()
  for p in "${packages[@]}"; do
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
