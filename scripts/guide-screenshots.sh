#!/usr/bin/env bash
# Regenerates the user guide's screenshots in docs/screenshots/ from the
# running windows: the main window, the live plots, the trial weights
# window, the guide's two-plane job done on the simulated machine (its
# solution, the Machine Simulator with the corrections fitted, the main
# window after the trim run, the main window balancing again from the stored
# coefficients), the configuration dialog, the toolkit and the
# display preferences. Each picture
# is scaled down and stored with a palette so the set stays small.
#   scripts/guide-screenshots.sh [BUILD_DIR]   (default build/dev)
# Runs under xvfb-run when it is installed, else on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
if [ "$build" = build/dev ]; then
  cmake --preset dev -DORVELLA_BUILD_GUI=ON >/dev/null
  cmake --build --preset dev -j2 --target docgen mainwindow_screenshot plots-screenshots \
    weights-screenshots config-screenshots toolkit-screenshots auxiliary_screenshots \
    guide_job_screenshots
fi
bin="$build/bin"
raw="$(mktemp -d)"
trap 'rm -rf "$raw"' EXIT
out=docs/screenshots
mkdir -p "$out"

run() {
  if command -v xvfb-run >/dev/null && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
  else
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$@"
  fi
}

run "$bin/mainwindow_screenshot" "$raw/main.png" 1400 900 2
run "$bin/plots-screenshots" "$raw/plots" >/dev/null
run "$bin/weights-screenshots" "$raw/weights" >/dev/null
run "$bin/config-screenshots" "$raw/config" >/dev/null
run "$bin/toolkit-screenshots" "$raw/toolkit" >/dev/null
run "$bin/auxiliary_screenshots" "$raw/aux" >/dev/null 2>&1
run "$bin/guide_job_screenshots" "$raw/job" >/dev/null 2>&1

# picture in the raw folder, its name in the guide, the width it is kept at
while read -r from to width; do
  run "$bin/docgen" shrink "$raw/$from" "$out/$to" "$width"
done <<'LIST'
main.png main-window.png 1000
plots/plots.png live-plots.png 1000
weights/weights-plane1.png trial-weights.png 700
job/solution.png solution.png 760
weights/solution-options.png solution-options.png 700
job/machine-simulator.png machine-simulator.png 580
job/trim-run.png trim-run.png 1000
job/stored-mode.png stored-mode.png 1000
config/config-hw2-tab0.png configuration-acquisition.png 800
config/config-hw2-tab1.png configuration-channels.png 800
toolkit/english-tab0.png toolkit.png 700
aux/frmDisplayPrefs.png display-preferences.png 600
LIST
du -ch "$out"/*.png | tail -1
