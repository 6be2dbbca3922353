#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the fuzz targets
# for a bounded time, the benchmark once on small inputs (for correctness, not
# speed), the suite under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, the suite itself, and last the Windows build's
# tests under Wine (scripts/windows/test.sh).
# The tests need no display: Qt draws off screen, Wine on a private Xvfb.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

bash fuzz/run.sh
bash bench/run.sh --small

bash scripts/build.sh asan
ctest --preset asan

bash scripts/build.sh debug
ctest --preset debug

bash scripts/windows/test.sh
