#!/usr/bin/env python3
"""Times two commands in alternation and prints the median wall-time ratio
and each one's peak resident set size, as GNU time's %M reports it. Both
commands run under GNU time, so its small cost falls on both sides alike.

Usage: compare.py RUNS LABEL_A PREPARE_A COMMAND_A LABEL_B PREPARE_B COMMAND_B
Each PREPARE runs (untimed, through the shell) before its command."""
import os
import shlex
import tempfile
import statistics
import subprocess
import sys
import time


def timed(command, report):
    argv = ["/usr/bin/time", "-f", "%M", "-o", report] + shlex.split(command)
    start = time.perf_counter()
    result = subprocess.run(argv, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"compare: '{command}' failed")
    with open(report) as lines:
        return elapsed, int(lines.read().split()[-1])


def main():
    runs = int(sys.argv[1])
    report = os.path.join(tempfile.mkdtemp(), "rss")
    sides = [sys.argv[2:5], sys.argv[5:8]]
    for label, prepare, command in sides:  # warm-up, untimed
        subprocess.run(prepare, shell=True, check=True)
        timed(command, report)
    times = {0: [], 1: []}
    peaks = {0: 0, 1: 0}
    for i in range(runs):
        order = (0, 1) if i % 2 == 0 else (1, 0)
        for side in order:
            label, prepare, command = sides[side]
            subprocess.run(prepare, shell=True, check=True)
            elapsed, peak = timed(command, report)
            times[side].append(elapsed)
            peaks[side] = max(peaks[side], peak)
    medians = [statistics.median(times[0]), statistics.median(times[1])]
    ratios = [a / b for a, b in zip(times[0], times[1])]
    print(f"  {sides[0][0]:<28} median {medians[0] * 1000:8.2f} ms   peak RSS {peaks[0]:7d} KiB")
    print(f"  {sides[1][0]:<28} median {medians[1] * 1000:8.2f} ms   peak RSS {peaks[1]:7d} KiB")
    print(f"  wall-time ratio (median of {runs} paired runs): {statistics.median(ratios):.2f}"
          f"   peak RSS ratio: {peaks[0] / peaks[1]:.2f}")


if __name__ == "__main__":
    main()
