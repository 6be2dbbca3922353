#!/usr/bin/env bash
# Installs what is missing, checks the format and the layering of the
# folders, then builds and runs every test: the suite and the fuzz targets
# built once with clang under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (the fuzz targets for a bounded time), the
# Windows build, whose tests run under Wine beside clang-tidy over every
# source, the benchmark once on small inputs (for correctness, not speed)
# and the gcc build, and last the gcc suite with the packages' tests. Every
# preset but release treats warnings as errors. The tests need no display:
# Qt draws off screen, Wine on a private Xvfb. Each stage's time is printed
# at the end.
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

# beside NAME COMMAND...: starts the command beside the stages that follow,
# its output kept for when it is joined.
beside_name="" beside_pid="" beside_log="" beside_begun=0
beside() {
  beside_name=$1 beside_begun=$SECONDS beside_log=$(mktemp)
  shift
  echo "== $beside_name, beside the stages below"
  "$@" >"$beside_log" 2>&1 &
  beside_pid=$!
}
# join: waits for the command started beside, shows its output and keeps its
# time; fails as it failed.
join() {
  local status=0
  wait "$beside_pid" || status=$?
  beside_pid=""
  echo "== $beside_name"
  cat "$beside_log"
  rm -f "$beside_log"
  times+=("$(printf '%-28s %4d s, beside others' "$beside_name" $((SECONDS - beside_begun)))")
  return "$status"
}
# The times kept so far, and the whole run's.
print_times() {
  echo "== time of each stage"
  printf '%s\n' "${times[@]}"
  printf '%-28s %4d s\n' "all" $((SECONDS - started))
}
# A stage that fails ends the run: what runs beside it ends too, and the
# times up to the failure are shown.
on_exit() {
  local status=$?
  [ -z "$beside_pid" ] || kill "$beside_pid" 2>/dev/null || true
  [ "$status" -eq 0 ] || print_times
}
trap on_exit EXIT

stage "install what is missing" bash scripts/install-deps.sh
stage "format" bash scripts/check-format.sh
stage "layers" python3 scripts/check-layers.py

stage "asan build (clang)" bash scripts/build.sh asan
stage "fuzz targets" env FUZZ_PRESET=asan bash fuzz/run.sh
stage "asan suite" ctest --preset asan -j "$jobs"

# Wine's tests spend much of their time waiting on windows, and the last of
# them run alone: clang-tidy, the benchmark and the gcc build take the cores
# meanwhile.
stage "windows build" bash scripts/build.sh windows
beside "windows suite, under Wine" \
  bash scripts/windows/wine-session.sh build/wine-prefix ctest --preset windows -j "$jobs"
stage "clang-tidy" bash scripts/tidy.sh
stage "benchmark, small" env BENCH_PRESET=asan bash bench/run.sh --small
stage "debug build (gcc)" bash scripts/build.sh debug
join

stage "debug suite, packages" ctest --preset debug -j "$jobs"

print_times
