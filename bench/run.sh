#!/usr/bin/env bash
# Speed and memory of both programs against tar on the same members, and the
# in-process extraction throughput against a plain copy. Prints the figures;
# asserts nothing about them.
#   bench/run.sh            full size: 64 members (~16 MB), 34 members (~16 MB) and a
#                           sparse archive declaring 16,777,215 entries (151 MB)
#   bench/run.sh --small    small inputs, for a correctness run in CI
set -euo pipefail

cd "$(dirname "$0")/.."
root="$PWD"
runs=15
member_kib=256
catalogue_kib=480
declared=16777215
if [ "${1:-}" = "--small" ]; then
  runs=2
  member_kib=4
  catalogue_kib=4
  declared=65535
  export BALE_BENCH_SMALL=1
  export BENCH_MIN_TIME="${BENCH_MIN_TIME:-0.05}"
fi

bash scripts/build.sh release >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d "${BENCH_DIR:-$root/build}/bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# 64 members of made-up bytes, as an archive and as a tar of the same files.
mkdir -p "$work/members64"
python3 - "$work/members64" "$member_kib" <<'PY'
import os, sys
folder, kib = sys.argv[1], int(sys.argv[2])
for i in range(64):
    with open(os.path.join(folder, f"m{i:02d}.bin"), "wb") as out:
        # 64 entries of 16 bytes and a 16-byte header keep the archive in its fields.
        out.write(os.urandom(kib * 1024 - 17))
PY
python3 - "$work/members64" "$work/bench.viv" <<'PY'
import os, sys
folder, target = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(folder))
def field(v): return bytes([0, v >> 16 & 255, v >> 8 & 255, v & 255])
header = 16 + sum(len(n) + 9 for n in names)
sizes = [os.path.getsize(os.path.join(folder, n)) for n in names]
out = bytearray(b"BIGF" + field(header + sum(sizes)) + field(len(names)) + field(header))
offset = header
for n, s in zip(names, sizes):
    out += field(offset) + field(s) + n.encode() + b"\0"
    offset += s
for n in names:
    out += open(os.path.join(folder, n), "rb").read()
open(target, "wb").write(out)
PY
tar -cf "$work/bench.tar" -C "$work/members64" .
mkdir -p "$work/x-unbaler" "$work/x-tar"
cp "$work/bench.viv" "$work/x-unbaler/"

# The 34 catalogue members for balesmith.
mkdir -p "$work/catalogue"
python3 - "$work/catalogue" "$catalogue_kib" <<'PY'
import os, sys
names = """carp.txt carp1.txt carp2.txt carp3.txt fedata.eng car.fce car1.fce car2.fce
car3.fce car00.tga car100.tga car200.tga car300.tga dash.fce dash00.tga dash.fsh careng.bnk
careng.ctb careng.ltb ocareng.bnk scareng.bnk cop.art cop.fce aus.tga fran.tga germ.tga
uk.tga fedata.fre fedata.ger fedata.bri fedata.ita fedata.spa fedata.swe fedata.jap""".split()
for n in names:
    with open(os.path.join(sys.argv[1], n), "wb") as out:
        out.write(os.urandom(int(sys.argv[2]) * 1024))
PY

echo "unbaler ARCHIVE against tar -xf: 64 members, $(du -k "$work/bench.viv" | cut -f1) KiB"
python3 bench/compare.py "$runs" \
  "unbaler bench.viv" "find '$work/x-unbaler' -mindepth 1 ! -name bench.viv -delete" \
  "'$bin/unbaler' '$work/x-unbaler/bench.viv'" \
  "tar -xf bench.tar" "find '$work/x-tar' -mindepth 1 -delete" \
  "tar -xf '$work/bench.tar' -C '$work/x-tar'"

echo "balesmith FOLDER against tar -cf: 34 catalogue members, $(du -sk "$work/catalogue" | cut -f1) KiB"
python3 bench/compare.py "$runs" \
  "balesmith catalogue" "rm -f '$work/catalogue/car.viv'" \
  "'$bin/balesmith' '$work/catalogue'" \
  "tar -cf" "rm -f '$work/catalogue.tar'" \
  "tar -cf '$work/catalogue.tar' -C '$work/catalogue' $(cd "$work/catalogue" && ls | tr '\n' ' ')"

echo "unbaler ARCHIVE on a sparse archive declaring $declared entries of empty names"
python3 bench/declared_count.py "$bin/unbaler" "$work" "$declared" "$runs"

echo "in-process: extraction against a plain copy of the same bytes; both directory passes"
perf="$root/build/release/bench/extraction_perftest"
TMPDIR="$work" "$perf" --benchmark_format=json --benchmark_min_time="${BENCH_MIN_TIME:-1}" \
  >"$work/perf.json" 2>/dev/null
python3 - "$work/perf.json" <<'PY'
import json, sys
results = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
rates = {name: b["bytes_per_second"] for name, b in results.items()}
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
PY
