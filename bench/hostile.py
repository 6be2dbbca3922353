#!/usr/bin/env python3
"""Runs unbaler, and unbaler --list, on two hostile archives that a run
refuses before it writes anything, and prints for each the median wall
time of RUNS runs and the peak resident set size (GNU time's %M) of three
more:

- long-name.viv: one directory entry whose name is NAME_MIB MiB long,
  refused (failure 52) once 4,097 bytes of it are read; the name's bytes
  cannot be a hole, as a hole reads as 0 bytes, which end a name;
- shared.viv: 16 entries that share one region of 1 MiB (a hole, a few KiB
  on disk), claiming 16 MiB together, one byte more than an archive holds:
  refused (failure 5).

Asserts only each run's exit status and failure number, and that nothing
but the archive is left in its folder.

Usage: hostile.py UNBALER FOLDER RUNS NAME_MIB
The archives are made in FOLDER at each call and never kept."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def field(v):
    return bytes([0, v >> 16 & 255, v >> 8 & 255, v & 255])


def make_long_name(path, mib):
    chunk = b"n" * (1 << 20)
    with open(path, "wb") as out:
        out.write(b"BIGF" + field(0) + field(1) + field(0) + field(0) + field(0))
        for _ in range(mib):
            out.write(chunk)
        out.write(b"\0")


def make_shared(path):
    count, size = 16, 1 << 20
    start = 16 + count * 16
    with open(path, "wb") as out:
        out.write(b"BIGF" + field(start + size) + field(count) + field(start))
        for i in range(count):
            out.write(field(start) + field(size) + b"m%02d.bin\0" % i)
        out.truncate(start + size)  # the shared data: a hole


def run(argv, status, text):
    result = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            errors="replace")
    if result.returncode != status or text not in result.stderr:
        sys.exit(f"hostile: expected status {status} and {text!r} from {argv[1:]}, got "
                 f"{result.returncode}: {result.stderr.strip()[:200]}")


def measure(label, argv, status, text, runs):
    run(argv, status, text)  # warm-up
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run(argv, status, text)
        times.append(time.perf_counter() - start)
    peaks = []
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "rss")
        for _ in range(3):
            run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, status, text)
            with open(report) as lines:
                peaks.append(int(lines.read().split()[-1]))
    print(f"  {label:<42} median {statistics.median(times) * 1000:8.2f} ms"
          f"   peak RSS {max(peaks):7d} KiB")


def main():
    unbaler, folder, runs, mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    box = os.path.join(folder, "hostile")
    os.mkdir(box)
    cases = [
        ("long-name.viv", lambda path: make_long_name(path, mib), f"a name of {mib} MiB",
         "Error # 52 :"),
        ("shared.viv", make_shared, "16 entries sharing 1 MiB", "Error # 5 :"),
    ]
    for name, make, what, failure in cases:
        archive = os.path.join(box, name)
        make(archive)
        measure(f"unbaler, {what}", [unbaler, archive], 1, failure, runs)
        listed = (failure, 1) if failure.startswith("Error # 52") else ("warning: the members claim", 0)
        measure(f"unbaler --list, {what}", [unbaler, "--list", archive], listed[1], listed[0], runs)
        if os.listdir(box) != [name]:
            sys.exit(f"hostile: a run on {name} wrote {sorted(os.listdir(box))}")
        os.remove(archive)
    os.rmdir(box)


if __name__ == "__main__":
    main()
