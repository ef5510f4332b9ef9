#!/usr/bin/env bash
# Takes the README's picture of the commander headless: builds the shell's tests in build/
# and runs the one that shows the commander at 1280 x 800 on the simulated drive with a
# parameter folder's values (tests/shell/forms/CommanderScreenshotTest.cpp), which keeps it
# in $VT_SCREENSHOT_DIR; then copies it to docs/images/commander.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_missing

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target test_shell

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
QT_QPA_PLATFORM=offscreen VT_SCREENSHOT_DIR="$shots" \
  build/tests/shell/test_shell --gtest_filter='CommanderScreenshot.*'
mkdir -p docs/images
cp "$shots/commander.png" docs/images/commander.png
echo "docs/images/commander.png"
