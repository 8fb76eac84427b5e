#!/usr/bin/env bash
# Pictures of every page for the README: starts the editor under Xvfb (a
# display in memory, 96 dpi) with QUORVANE_SCREENSHOTS set, so that it
# connects to its built-in virtual device, reads the setting, collects the
# presets and fetches the screen, then saves each visible page as a PNG
# named after its tab and quits.
#
#   bash scripts/screenshots.sh [OUTPUT_DIR]     (default docs/screenshots)
#   BUILD_DIR=dir bash scripts/screenshots.sh
#   ZOOM=150 bash scripts/screenshots.sh DIR     (the pages at View > Zoom 150 %)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshots}
editor="$build/app/quorvane"
[ -x "$editor" ] || { echo "no editor at $editor: build it first (bash scripts/run-editor.sh or cmake --build)"; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: apt-get install xvfb"; exit 1; }

mkdir -p "$out"
# No JACK server is wanted for this, and no scaling from the environment; a
# fresh place for the editor's settings, so no remembered port is opened.
export JACK_NO_START_SERVER=1
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME="$config"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORM
if [ -n "${ZOOM:-}" ] && [ "$ZOOM" != 100 ]; then
  mkdir -p "$config/Quorvane"
  printf '[view]\nzoom=%s\n' "$ZOOM" > "$config/Quorvane/quorvane.conf"
fi
QUORVANE_SCREENSHOTS="$out" timeout 120 \
  xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" "$editor"
