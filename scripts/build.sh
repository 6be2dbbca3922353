#!/usr/bin/env bash
# Configures and builds one CMake preset: bash scripts/build.sh PRESET
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: bash scripts/build.sh PRESET   (release, debug, asan, clang, fuzz or windows)" >&2
  exit 2
fi
preset=$1

cd "$(dirname "$0")/.."
cmake --preset "$preset"
cmake --build --preset "$preset"
