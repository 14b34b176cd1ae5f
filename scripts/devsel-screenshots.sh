#!/usr/bin/env bash
# Draws the device selection window, with an audio interface and a
# recording configured, to PNG. Without a sound card ALSA lists only the
# PCMs of its configuration, so this adds two that replay a file (ALSA's
# file plugin) through a temporary ALSA configuration.
# Usage: scripts/devsel-screenshots.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/devsel}"
mkdir -p "$out"
cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
cmake --build --preset dev --target devsel_screenshot -j2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
head -c 192000 /dev/zero >"$work/silence.raw"
cat >"$work/asoundrc" <<CONF
</usr/share/alsa/alsa.conf>
pcm.bench {
  type file
  slave.pcm "null"
  file "/dev/null"
  infile "$work/silence.raw"
  format "raw"
  hint { show on description "Test bench replay (file plugin)" }
}
pcm.bench2 {
  type plug
  slave.pcm "bench"
  hint { show on description "Test bench replay, any format" }
}
CONF
export ALSA_CONFIG_PATH="$work/asoundrc"
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x800x24" build/dev/bin/devsel_screenshot "$out"
else
  QT_QPA_PLATFORM=offscreen build/dev/bin/devsel_screenshot "$out"
fi
