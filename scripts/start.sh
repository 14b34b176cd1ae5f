#!/usr/bin/env bash
# Installs the dependencies, builds what the program needs to run and starts
# it. Only the programs, the simulated front-end library and the help
# document are built here; scripts/test.sh builds the tests and the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
targets=(orvella-cli acqlink-config corv)
if ! grep -q '^ORVELLA_BUILD_GUI:BOOL=OFF' build/release/CMakeCache.txt 2>/dev/null; then
  targets+=(orvella orvella_docs)
fi
cmake --build --preset release --target "${targets[@]}"
if [ -x build/release/bin/orvella ]; then
  exec build/release/bin/orvella "$@"
else
  exec build/release/bin/orvella-cli --help
fi
