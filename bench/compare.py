#!/usr/bin/env python3
"""Times two commands in alternation and prints the median wall-time ratio,
then each one's peak resident set size as GNU time's %M reports it.

Usage: compare.py RUNS LABEL_A PREPARE_A COMMAND_A LABEL_B PREPARE_B COMMAND_B
Each PREPARE runs (untimed, through the shell) before its command. A command
may be several, joined by " && ": they are timed together, each started
directly, and the peak is the largest of theirs. The timed runs start the
commands directly; the memory runs start them under GNU time, whose own
start-up would otherwise weigh on both sides of the ratio."""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def steps(command):
    return [shlex.split(part) for part in command.split(" && ")]


def run(argv):
    result = subprocess.run(argv, stdout=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.exit(f"compare: '{shlex.join(argv)}' failed")


def wall_time(command):
    parts = steps(command)
    start = time.perf_counter()
    for argv in parts:
        run(argv)
    return time.perf_counter() - start


def peak_rss(command, report):
    peak = 0
    for argv in steps(command):
        run(["/usr/bin/time", "-f", "%M", "-o", report] + argv)
        with open(report) as lines:
            peak = max(peak, int(lines.read().split()[-1]))
    return peak


def measure(runs, sides):
    """Median times, peaks and the median of the paired ratios."""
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
    ratio = statistics.median([a / b for a, b in zip(times[0], times[1])])
    return medians, peaks, ratio


def main():
    runs = int(sys.argv[1])
    sides = [sys.argv[2:5], sys.argv[5:8]]
    medians, peaks, ratio = measure(runs, sides)
    for side in (0, 1):
        print(f"  {sides[side][0]:<32} median {medians[side] * 1000:8.2f} ms"
              f"   peak RSS {peaks[side]:7d} KiB")
    print(f"  wall-time ratio (median of {runs} paired runs): {ratio:.2f}"
          f"   peak RSS ratio: {peaks[0] / peaks[1]:.2f}")


if __name__ == "__main__":
    main()
