#!/usr/bin/env bash
# Installs what is missing, builds everything in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_missing

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BUILD_BENCH=OFF \
  -DVT_WARNINGS_AS_ERRORS="${VT_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build -j "$jobs"
# Most of a test's time waits for the simulated drive's answers and time-outs: four run
# per core.
ctest --test-dir build --output-on-failure -j $((4 * jobs))
