#!/usr/bin/env bash
# Builds the trial weights and solution windows and draws them to PNG files
# for a two-plane solution with fixed locations on plane 2:
# scripts/weights-screenshots.sh [FOLDER] (default build/dev/screenshots/weights).
# Runs under xvfb-run when it is installed, else on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/dev/screenshots/weights}"
cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
cmake --build --preset dev --target weights-screenshots -j2
if command -v xvfb-run >/dev/null && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  xvfb-run -a build/dev/bin/weights-screenshots "$out"
else
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/dev/bin/weights-screenshots "$out"
fi
