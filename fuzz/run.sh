#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time on a scratch
# copy of its seed corpus. Any finding fails the run and leaves the input
# that caused it in build/fuzz/findings/.
set -euo pipefail

cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"

bash scripts/build.sh fuzz

findings="build/fuzz/findings"
mkdir -p "$findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run_target() {
  local target="$1" seeds="$2"
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s"
  if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$PWD/$findings/$target-" \
      "$work/$target" "$seeds" >"$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    echo "fuzz: $target found a fault; the input is in $findings/" >&2
    return 1
  fi
  tail -n 1 "$work/$target.log"
}

run_target directory_reader_fuzz fuzz/corpus/extraction
run_target extraction_fuzz fuzz/corpus/extraction
run_target archive_plan_fuzz fuzz/corpus/archive_plan
run_target member_name_fuzz fuzz/corpus/member_name
echo "fuzz: no findings"
