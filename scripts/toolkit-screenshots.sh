#!/usr/bin/env bash
# Builds the toolkit window and draws each of its tabs to a PNG, in English
# and metric units: scripts/toolkit-screenshots.sh [FOLDER] (default
# build/dev/screenshots/toolkit). Runs without a display (offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/dev/screenshots/toolkit}"
cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
cmake --build --preset dev --target toolkit-screenshots -j2
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/dev/bin/toolkit-screenshots "$out"
