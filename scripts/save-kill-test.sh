#!/usr/bin/env bash
# Kills "Save Data" 300 times at random moments and checks that the project
# always loads with the old or the new run whole and that no temporary file
# is left: builds save_kill_test in the dev tree and runs it.
# Usage: bash scripts/save-kill-test.sh [KILLS] [MAX_DELAY_MS (0: three saves)] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build/dev ] || cmake --preset dev >/dev/null
cmake --build --preset dev --target save_kill_test >/dev/null
build/dev/bin/save_kill_test --kills "${1:-300}" --max-delay-ms "${2:-0}" --seed "${3:-1}"
