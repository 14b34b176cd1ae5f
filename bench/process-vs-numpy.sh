#!/usr/bin/env bash
# `orvella-cli process` against a vectorised numpy script of the same block
# cycle, side by side: CPU time, peak memory, their ratios and how closely
# the outputs agree. Installs python3-numpy if missing and builds the two
# programs it needs in the release tree (configured without the desktop
# program and the tests when it does not exist yet).
#   bash bench/process-vs-numpy.sh [--runs R] [--before OLD_ORVELLA_CLI]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
build=build/release
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset release -DORVELLA_BUILD_GUI=OFF -DORVELLA_BUILD_TESTS=OFF
fi
cmake --build "$build" --target orvella-cli bench-project
# These tuning variables slow numpy down on some machines; the peer runs
# without them (the driver drops them from the peer's environment too).
unset OPENBLAS_CORETYPE OPENBLAS_L2_SIZE
exec /usr/bin/python3 bench/acquisition/process_vs_numpy.py "$build" "$@"
