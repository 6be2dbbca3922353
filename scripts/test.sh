#!/usr/bin/env bash
# Installs what is missing, checks the format and the layering of the
# folders, then builds and runs every test: the fuzz targets for a bounded
# time, the benchmark once on small inputs (for correctness, not speed), the
# suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
# the suite built with clang and clang-tidy over every source, the suite
# itself, and last the Windows build's tests under Wine. Every preset but
# release treats warnings as errors. The tests need no display: Qt draws off
# screen, Wine on a private Xvfb.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

bash scripts/check-format.sh
python3 scripts/check-layers.py

bash fuzz/run.sh
bash bench/run.sh --small

bash scripts/build.sh asan
ctest --preset asan -j "$jobs"

bash scripts/build.sh clang
ctest --preset clang -j "$jobs"
bash scripts/tidy.sh

bash scripts/build.sh debug
ctest --preset debug -j "$jobs"

bash scripts/windows/test.sh build/wine-prefix
