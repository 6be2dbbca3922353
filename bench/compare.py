#!/usr/bin/env python3
"""Times two commands in alternation and prints the median wall-time ratio,
then each one's peak resident set size as GNU time's %M reports it.

Usage: compare.py RUNS LABEL_A PREPARE_A COMMAND_A LABEL_B PREPARE_B COMMAND_B
Each PREPARE runs (untimed, through the shell) before its command. The
timed runs start the command directly; the memory runs start it under GNU
time, whose own start-up would otherwise weigh on both sides of the ratio."""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def run(argv):
    result = subprocess.run(argv, stdout=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.exit(f"compare: '{shlex.join(argv)}' failed")


def wall_time(command):
    argv = shlex.split(command)
    start = time.perf_counter()
    run(argv)
    return time.perf_counter() - start


def peak_rss(command, report):
    run(["/usr/bin/time", "-f", "%M", "-o", report] + shlex.split(command))
    with open(report) as lines:
        return int(lines.read().split()[-1])


def main():
    runs = int(sys.argv[1])
    sides = [sys.argv[2:5], sys.argv[5:8]]
    report = os.path.join(tempfile.mkdtemp(), "rss")
    for label, prepare, command in sides:  # warm-up, untimed
        subprocess.run(prepare, shell=True, check=True)
        wall_time(command)
    times = {0: [], 1: []}
    for i in range(runs):
        for side in ((0, 1) if i % 2 == 0 else (1, 0)):
            label, prepare, command = sides[side]
            subprocess.run(prepare, shell=True, check=True)
            times[side].append(wall_time(command))
    peaks = {}
    for side, (label, prepare, command) in enumerate(sides):
        found = []
        for _ in range(3):
            subprocess.run(prepare, shell=True, check=True)
            found.append(peak_rss(command, report))
        peaks[side] = max(found)
    medians = [statistics.median(times[0]), statistics.median(times[1])]
    ratios = [a / b for a, b in zip(times[0], times[1])]
    for side in (0, 1):
        print(f"  {sides[side][0]:<28} median {medians[side] * 1000:8.2f} ms"
              f"   peak RSS {peaks[side]:7d} KiB")
    print(f"  wall-time ratio (median of {runs} paired runs): {statistics.median(ratios):.2f}"
          f"   peak RSS ratio: {peaks[0] / peaks[1]:.2f}")


if __name__ == "__main__":
    main()
