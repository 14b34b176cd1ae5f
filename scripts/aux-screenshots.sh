#!/usr/bin/env bash
# Builds the auxiliary windows' screenshot program and saves a PNG of each
# window under a virtual X server (or the offscreen platform when Xvfb is
# missing). Usage: scripts/aux-screenshots.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/auxiliary}"
mkdir -p "$out"
cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
cmake --build --preset dev --target auxiliary_screenshots -j2
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1000x24" build/dev/bin/auxiliary_screenshots "$out"
else
  QT_QPA_PLATFORM=offscreen build/dev/bin/auxiliary_screenshots "$out"
fi
