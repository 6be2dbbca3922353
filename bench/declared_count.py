#!/usr/bin/env python3
"""Runs unbaler on a sparse archive whose header declares COUNT entries and
whose directory is COUNT times nine 0 bytes: entries of empty names, which a
run reads whole before it refuses the first with failure 52. Prints the
median wall time of RUNS runs and the peak resident set size (GNU time's
%M) of three more; asserts only that every run ends in failure 52.

Usage: declared_count.py UNBALER FOLDER COUNT RUNS
The archive is made in FOLDER at each call and never kept."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def make_archive(path, count):
    def field(v):
        return bytes([0, v >> 16 & 255, v >> 8 & 255, v & 255])
    with open(path, "wb") as out:
        out.write(b"BIGF" + field(0) + field(count) + field(0))
        out.truncate(16 + 9 * count)  # a hole: a few KiB on disk


def run(argv):
    result = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 1 or "Error # 52 :" not in result.stderr:
        sys.exit(f"declared_count: expected failure 52 from {argv}, got {result.returncode}: "
                 f"{result.stderr.strip()}")


def main():
    unbaler, folder, count, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    archive = os.path.join(folder, "declared.viv")
    make_archive(archive, count)
    run([unbaler, archive])  # warm-up
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run([unbaler, archive])
        times.append(time.perf_counter() - start)
    peaks = []
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "rss")
        for _ in range(3):
            run(["/usr/bin/time", "-f", "%M", "-o", report, unbaler, archive])
            with open(report) as lines:
                peaks.append(int(lines.read().split()[-1]))
    os.remove(archive)
    print(f"  {'unbaler declared.viv':<28} median {statistics.median(times) * 1000:8.2f} ms"
          f"   peak RSS {max(peaks):7d} KiB   (goal: under 1 s and 65,536 KiB)")


if __name__ == "__main__":
    main()
