#!/usr/bin/env bash
# Installs what is missing, checks the format and the layering of the
# folders, then builds and runs every test: the suite and the fuzz targets
# built once with clang under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (the fuzz targets for a bounded time), clang-tidy
# over every source, the benchmark once on small inputs (for correctness, not
# speed), the suite built with gcc with the packages' tests, and last the
# Windows build's tests under Wine. Every preset but release treats warnings
# as errors. The tests need no display: Qt draws off screen, Wine on a
# private Xvfb. Each stage's time is printed at the end.
set -euo pipefail

cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
started=$SECONDS
times=()

# stage NAME COMMAND...: runs the command and keeps its time.
stage() {
  local name=$1 begun=$SECONDS
  shift
  echo "== $name"
  "$@"
  times+=("$(printf '%-28s %4d s' "$name" $((SECONDS - begun)))")
}

stage "install what is missing" bash scripts/install-deps.sh
stage "format" bash scripts/check-format.sh
stage "layers" python3 scripts/check-layers.py

stage "asan build (clang)" bash scripts/build.sh asan
stage "fuzz targets" env FUZZ_PRESET=asan bash fuzz/run.sh
stage "asan suite" ctest --preset asan -j "$jobs"
stage "clang-tidy" bash scripts/tidy.sh

stage "benchmark, small" env BENCH_PRESET=asan bash bench/run.sh --small

stage "debug build (gcc)" bash scripts/build.sh debug
stage "debug suite, packages" ctest --preset debug -j "$jobs"

stage "windows, under Wine" bash scripts/windows/test.sh build/wine-prefix

echo "== time of each stage"
printf '%s\n' "${times[@]}"
printf '%-28s %4d s\n' "all" $((SECONDS - started))
