#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time on a scratch
# copy of its seed corpus, as many at once as the machine has cores. Any
# finding fails the run and leaves the input that caused it in
# build/fuzz/findings/.
#   FUZZ_SECONDS  each target's time (default 20)
#   FUZZ_PRESET   the preset that builds the targets: fuzz (the default, an
#                 optimised build) or asan (the suite's own build, which has
#                 them too, so the test run builds nothing twice)
set -euo pipefail

cd "$(dirname "$0")/.."
export seconds="${FUZZ_SECONDS:-20}"
preset="${FUZZ_PRESET:-fuzz}"

bash scripts/build.sh "$preset" >/dev/null

export findings="$PWD/build/fuzz/findings" targets="$PWD/build/$preset/fuzz"
mkdir -p "$findings"
work="$(mktemp -d)"
export work
trap 'rm -rf "$work"' EXIT

# run_target TARGET SEEDS: one line when clean, the log's end when not.
run_target() {
  local target="$1" seeds="$2"
  mkdir -p "$work/$target"
  if ! "$targets/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$findings/$target-" \
      "$work/$target" "$seeds" >"$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    echo "fuzz: $target found a fault; the input is in $findings/" >&2
    return 1
  fi
  echo "fuzz: $target for ${seconds}s: $(tail -n 1 "$work/$target.log")"
}
export -f run_target

if ! xargs -n 2 -P "$(nproc)" bash -c 'run_target "$@"' fuzz <<'EOF'
directory_reader_fuzz fuzz/corpus/extraction
extraction_fuzz fuzz/corpus/extraction
archive_plan_fuzz fuzz/corpus/archive_plan
member_name_fuzz fuzz/corpus/member_name
EOF
then
  exit 1
fi
echo "fuzz: no findings"
