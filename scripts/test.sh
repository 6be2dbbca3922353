#!/usr/bin/env bash
# Installs what is missing, builds the debug preset and runs every test.
# The tests need no display: Qt draws off screen.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh debug

export QT_QPA_PLATFORM=offscreen
ctest --preset debug
