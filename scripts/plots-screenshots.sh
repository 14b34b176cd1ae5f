#!/usr/bin/env bash
# Builds the live plots and draws them to PNG files after the initial and
# trial runs of a two-plane job on the simulated machine:
# scripts/plots-screenshots.sh [FOLDER] (default build/dev/screenshots/plots).
# Runs without a display (offscreen platform), or under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/dev/screenshots/plots}"
cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
cmake --build --preset dev --target plots-screenshots -j2
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/dev/bin/plots-screenshots "$out"
