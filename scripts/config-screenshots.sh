#!/usr/bin/env bash
# Builds the configuration dialog and draws both of its tabs to PNG for the
# Tarvik 90N (hardware 2), the Surgent 20 with SX-7 (3) and a project held
# on a Pellix 3 (5): scripts/config-screenshots.sh [FOLDER] (default
# build/dev/screenshots/config). Runs without a display (offscreen platform;
# xvfb-run works as well).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/dev/screenshots/config}"
cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
cmake --build --preset dev --target config-screenshots -j2
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/dev/bin/config-screenshots "$out"
