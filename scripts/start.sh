#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release
if [ -x build/release/bin/orvella ]; then
  exec build/release/bin/orvella "$@"
else
  exec build/release/bin/orvella-cli --help
fi
