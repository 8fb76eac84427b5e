#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 system (a debootstrap
# chroot, made once and kept as a base) the way a user would, with
# `apt-get install ./quorvane_*.deb`, and checks that apt pulls in what the
# programs need and that both start: the editor on Qt's offscreen platform
# (no display in the chroot) and the standalone virtual device.
#
#   sudo bash scripts/check-install.sh [path/to/quorvane_*.deb]
#
# Needs root (debootstrap and chroot) and the network; installs debootstrap
# when it is missing. Without a path it checks the package that
# scripts/make-package.sh made in build-deb/. The base system is kept in
# $QUORVANE_CHROOT_BASE (default /var/tmp/quorvane-bookworm-base); each run
# installs into a fresh copy of it, removed afterwards.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

deb=${1:-}
if [ -z "$deb" ]; then
  deb=$(ls -t "$root"/build-deb/quorvane_*_amd64.deb 2>/dev/null | head -n 1 || true)
  [ -n "$deb" ] || { echo "no package: make it first with bash scripts/make-package.sh" >&2; exit 2; }
fi
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap and chroot): sudo bash scripts/check-install.sh" >&2; exit 2; }
install_missing_packages debootstrap

base=${QUORVANE_CHROOT_BASE:-/var/tmp/quorvane-bookworm-base}
if [ ! -x "$base/usr/bin/apt-get" ]; then
  echo "Making a clean Debian 12 system in $base"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian > /dev/null
fi

work=$(mktemp -d /var/tmp/quorvane-install.XXXXXX)
cleanup() {
  for m in dev/pts dev proc; do mountpoint -q "$work/$m" && umount "$work/$m"; done
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$base/." "$work/"
mount -t proc proc "$work/proc"
mount --bind /dev "$work/dev"
cp /etc/resolv.conf "$work/etc/resolv.conf"
cp "$deb" "$work/tmp/"
in_chroot() { chroot "$work" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "Installing $(basename "$deb") into the clean system"
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get update -q > /dev/null
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "/tmp/$(basename "$deb")" > "$work/tmp/apt.log" 2>&1 || { cat "$work/tmp/apt.log"; exit 1; }
echo "apt set up $(grep -c "^Setting up" "$work/tmp/apt.log") packages, quorvane among them:"
grep -E "^Setting up quorvane" "$work/tmp/apt.log"
in_chroot dpkg -s quorvane | grep -E "^(Status|Depends|Recommends):"

# Nothing the programs link against may be missing.
for program in /usr/bin/quorvane /usr/bin/quorvane-virtual-deq2496; do
  if in_chroot ldd "$program" | grep "not found"; then
    echo "FAIL: $program misses libraries" >&2
    exit 1
  fi
done

# --help prints the usage.
help=$(in_chroot quorvane-virtual-deq2496 --help 2>&1 || true)
if ! grep -q "^usage: quorvane-virtual-deq2496" <<< "$help"; then
  echo "FAIL: quorvane-virtual-deq2496 does not run" >&2
  exit 1
fi
echo "quorvane-virtual-deq2496 --help: ok"

# The editor starts and keeps running until it is stopped.
status=0
install -d -m 700 "$work/tmp/runtime"
in_chroot env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime timeout 5 quorvane > "$work/tmp/editor.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  echo "FAIL: the editor ended by itself (status $status):" >&2
  cat "$work/tmp/editor.log" >&2
  exit 1
fi
echo "quorvane: started and ran until stopped; what it printed:"
sed 's/^/  | /' "$work/tmp/editor.log" | head -n 10
echo "PASS: the package installs into a clean Debian 12 and both programs start"
