#!/usr/bin/env bash
# Builds the main window and draws it at 1280x800 with each of its child
# windows and dialogs open, on a two-plane project with recorded runs:
# scripts/mainwindow-screenshots.sh [FOLDER] (default build/dev/screenshots/mainwindow).
# Runs under xvfb-run when it is installed, else on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/dev/screenshots/mainwindow}"
cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
cmake --build --preset dev --target mainwindow_children_screenshots -j2
if command -v xvfb-run >/dev/null && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" build/dev/bin/mainwindow_children_screenshots "$out"
else
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/dev/bin/mainwindow_children_screenshots "$out"
fi
