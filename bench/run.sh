#!/usr/bin/env bash
# Speed and memory of both programs against tar on the same members, how
# extraction time grows with the member count, and the in-process figures.
# Prints the figures and asserts nothing about them; a full run also writes
# them into docs/benchmark-figures.md, with the machine they were taken on.
#   bench/run.sh            full size: 64 members (~16 MB), 2,000 members of
#                           2 KiB (both also on ext4, xfs, btrfs, tmpfs, NTFS
#                           and exFAT where this machine can mount them, as
#                           root), 34 catalogue members (~16 MB), 10 to 10,000
#                           members of 1 KiB (drawn to bench/scaling.svg), a
#                           sparse archive declaring 16,777,215 entries (151 MB)
#                           and two refused hostile archives: a name of 256 MiB,
#                           16 entries sharing 1 MiB of data
#   bench/run.sh --small    small inputs, for a correctness run in CI
# BENCH_PRESET names the build whose programs are measured: release (the
# default) for figures; the test run takes its asan build, already built,
# where the small run is a check of the programs and scripts, not of speed.
set -euo pipefail

cd "$(dirname "$0")/.."
root="$PWD"
runs=15
member_kib=256
small_count=2000
catalogue_kib=480
declared=16777215
name_mib=256
scaling=(10 100 1000 10000)
scaling_svg="$root/bench/scaling.svg"
if [ "${1:-}" = "--small" ]; then
  runs=2
  member_kib=4
  small_count=20
  catalogue_kib=4
  declared=65535
  name_mib=1
  scaling=(10 100)
  export BALE_BENCH_SMALL=1
  export BENCH_MIN_TIME="${BENCH_MIN_TIME:-0.05}"
fi

load=$(cut -d' ' -f1-3 /proc/loadavg)
preset=${BENCH_PRESET:-release}
if [ "${1:-}" != "--small" ] && [ "$preset" != release ]; then
  echo "bench/run.sh: figures come from the release build, not $preset" >&2
  exit 2
fi
cmake --preset "$preset" >/dev/null
# The programs and the in-process benchmark; not the suite.
cmake --build --preset "$preset" --target unbaler balesmith extraction_perftest >/dev/null
bin="$root/build/$preset/bin"
work="$(mktemp -d "${BENCH_DIR:-$root/build}/bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
[ "${1:-}" = "--small" ] && scaling_svg="$work/scaling.svg"

# unbaler ARCHIVE against tar -xf of a tar of the same files, each into an
# emptied folder.
extraction() {  # LABEL FOLDER_OF_MEMBERS
  local label=$1 members=$2 name
  name=$(basename "$members")
  python3 bench/inputs.py archive "$members" "$work/$name.viv"
  tar -cf "$work/$name.tar" -C "$members" .
  echo "unbaler ARCHIVE against tar -xf: $label, $(du -k "$work/$name.viv" | cut -f1) KiB"
  python3 bench/compare.py "$runs" \
    "unbaler $name.viv" "rm -rf '$work/x-ours' && mkdir '$work/x-ours' && cp '$work/$name.viv' '$work/x-ours/'" \
    "'$bin/unbaler' '$work/x-ours/$name.viv'" \
    "tar -xf $name.tar" "rm -rf '$work/x-tar' && mkdir '$work/x-tar'" \
    "tar -xf '$work/$name.tar' -C '$work/x-tar'"
}

# The measurements, printed as they come.
measure() {
  # 64 entries of 19 bytes (m00000.bin) and a 16-byte header keep the archive
  # within its 24-bit size.
  python3 bench/inputs.py members "$work/large" 64 $((member_kib * 1024 - 20))
  extraction "64 members" "$work/large"
  python3 bench/inputs.py members "$work/small" "$small_count" 2048
  extraction "$small_count members of 2 KiB" "$work/small"

  echo "unbaler ARCHIVE against tar -xf on each file system this machine mounts: the same two"
  bash bench/file_systems.sh "$bin/unbaler" "$work" "$runs" small large

  # balesmith syncs car.viv before it replaces the user's file; tar does the
  # same durable work when followed by a sync of the tar and its folder.
  mkdir -p "$work/catalogue"
  mapfile -t names <balesmith/catalogue.txt
  python3 bench/inputs.py named "$work/catalogue" $((catalogue_kib * 1024)) "${names[@]}"
  echo "balesmith FOLDER against tar -cf and sync: 34 catalogue members, $(du -sk "$work/catalogue" | cut -f1) KiB"
  python3 bench/compare.py "$runs" \
    "balesmith catalogue" "rm -f '$work/catalogue/car.viv'" \
    "'$bin/balesmith' '$work/catalogue'" \
    "tar -cf && sync car.tar ." "rm -f '$work/car.tar'" \
    "tar -cf '$work/car.tar' -C '$work/catalogue' ${names[*]} && sync '$work/car.tar' '$work'"

  echo "unbaler ARCHIVE against tar -xf as the members multiply: members of 1 KiB"
  python3 bench/scaling.py "$bin/unbaler" "$work" "$runs" 1024 "$scaling_svg" "${scaling[@]}"

  echo "unbaler ARCHIVE on a sparse archive declaring $declared entries of empty names"
  python3 bench/declared_count.py "$bin/unbaler" "$work" "$declared" "$runs"

  echo "unbaler ARCHIVE and --list on hostile archives, each refused before anything is written"
  python3 bench/hostile.py "$bin/unbaler" "$work" "$runs" "$name_mib"

  echo "in-process: extraction against a plain copy of the same bytes; both directory passes"
  perf="$root/build/$preset/bench/extraction_perftest"
  TMPDIR="$work" "$perf" --benchmark_format=json --benchmark_min_time="${BENCH_MIN_TIME:-1}" \
    >"$work/perf.json" 2>/dev/null
  python3 - "$work/perf.json" <<'PY'
import json, sys
benchmarks = json.load(open(sys.argv[1]))["benchmarks"]
results = {b["name"].split("/")[0]: b for b in benchmarks}
rates = {name: b["bytes_per_second"] for name, b in results.items() if "bytes_per_second" in b}
extraction = rates["BM_Extraction"]
members, whole = rates["BM_PlainCopyOfMembers"], rates["BM_PlainCopy"]
mib = 2**20
print(f"  extraction                   {extraction / mib:8.1f} MiB/s")
print(f"  plain copy of the 64 members {members / mib:8.1f} MiB/s"
      f"   extraction at {extraction / members:.0%} of it")
print(f"  plain copy as one file       {whole / mib:8.1f} MiB/s"
      f"   extraction at {extraction / whole:.0%} of it")
passes = results["BM_DirectoryBothPasses"]
print(f"  both directory passes over the sparse archive"
      f" {passes['real_time']:8.1f} {passes['time_unit']}"
      f"   {passes['items_per_second'] / 1e6:.1f} M entries/s")
ways = {"0": "unnamed file, linkat by descriptor (AT_EMPTY_PATH)",
        "1": "unnamed file, linkat through /proc/self/fd",
        "2": "named temporary file, then rename"}
in_place = 1e6 / results["BM_SmallMembersInPlace"]["items_per_second"]
print("  small members of 2 KiB, per member, by the way a finished file is named:")
for b in benchmarks:
    parts = b["name"].split("/")
    if parts[0] == "BM_SmallMembers":
        each = 1e6 / b["items_per_second"]
        print(f"    {ways[parts[1]]:52} {each:6.1f} us   {each / in_place:.2f} of in place")
print(f"    {'written in place under its name, not atomic':52} {in_place:6.1f} us")
PY
}

# figures TEXT_FILE: the page docs/benchmark-figures.md, the machine first.
figures() {
  cat <<EOF
# Benchmark figures

Written by \`bash bench/run.sh\`; a full run rewrites this page, so do not
edit it. What each line measures: [benchmark.md](benchmark.md).

- when: $(date -u '+%Y-%m-%d %H:%M') UTC, commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)
- machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), kernel $(uname -r), $(. /etc/os-release && echo "$PRETTY_NAME")
- load average before the run: $load

\`\`\`text
EOF
  cat "$1"
  echo '```'
}

if [ "${1:-}" = "--small" ]; then
  measure
else
  measure | tee "$work/figures.txt"
  figures "$work/figures.txt" >docs/benchmark-figures.md
  echo "figures written to docs/benchmark-figures.md"
fi
