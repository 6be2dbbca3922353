#!/usr/bin/env python3
"""How extraction time grows with the number of members, unbaler against
tar -xf on the same files: members of BYTES each, for every COUNT, timed in
alternating pairs. Prints a table and draws it as an SVG.

Usage: scaling.py UNBALER WORK RUNS BYTES SVG COUNT..."""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import inputs  # noqa: E402


def measure(unbaler, work, runs, size, count):
    members = os.path.join(work, f"scale{count}")
    inputs.write_files(members, [f"m{i:05d}.bin" for i in range(count)], size)
    archive = os.path.join(work, f"scale{count}.viv")
    inputs.write_archive(members, archive)
    tarball = os.path.join(work, f"scale{count}.tar")
    subprocess.run(["tar", "-cf", tarball, "-C", members, "."], check=True)
    ours, theirs = os.path.join(work, "x-ours"), os.path.join(work, "x-tar")
    sides = [
        ("unbaler", f"rm -rf '{ours}' && mkdir '{ours}' && cp '{archive}' '{ours}/'",
         f"'{unbaler}' '{ours}/scale{count}.viv'"),
        ("tar -xf", f"rm -rf '{theirs}' && mkdir '{theirs}'", f"tar -xf '{tarball}' -C '{theirs}'"),
    ]
    medians, peaks, ratio = compare.measure(runs, sides)
    return medians[0] * 1000, medians[1] * 1000, ratio


def svg(rows, size):
    width, height, left, right, top, bottom = 560, 340, 60, 40, 30, 50
    xs = [math.log10(r[0]) for r in rows]
    ys = [math.log10(v) for r in rows for v in r[1:3]]
    x0, x1 = min(xs), max(xs)
    y0, y1 = math.floor(min(ys)), math.ceil(max(ys))

    def px(x):
        return left + (math.log10(x) - x0) / (x1 - x0) * (width - left - right)

    def py(y):
        return height - bottom - (math.log10(y) - y0) / (y1 - y0) * (height - top - bottom)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{left}" y="18">Extraction wall time, members of {size} bytes '
           f'(log scales)</text>']
    for decade in range(y0, y1 + 1):
        y = py(10 ** decade)
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{width - right}" y2="{y:.1f}" '
                   f'stroke="#ddd"/><text x="{left - 6}" y="{y + 4:.1f}" '
                   f'text-anchor="end">{10 ** decade:g} ms</text>')
    for count, *_ in rows:
        x = px(count)
        out.append(f'<text x="{x:.1f}" y="{height - bottom + 18}" text-anchor="middle">'
                   f'{count:,}</text>')
    out.append(f'<text x="{(left + width - right) / 2}" y="{height - 12}" '
               f'text-anchor="middle">members</text>')
    for column, colour, label in ((1, "#c0392b", "unbaler"), (2, "#2c3e50", "tar -xf")):
        points = " ".join(f"{px(r[0]):.1f},{py(r[column]):.1f}" for r in rows)
        out.append(f'<polyline points="{points}" fill="none" stroke="{colour}" '
                   f'stroke-width="2"/>')
        for r in rows:
            out.append(f'<circle cx="{px(r[0]):.1f}" cy="{py(r[column]):.1f}" r="3" '
                       f'fill="{colour}"/>')
        ly = top + 10 + 18 * (column - 1)
        out.append(f'<line x1="{left + 10}" y1="{ly}" x2="{left + 30}" y2="{ly}" '
                   f'stroke="{colour}" stroke-width="2"/><text x="{left + 36}" '
                   f'y="{ly + 4}">{label}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    unbaler, work, runs, size, target = sys.argv[1:6]
    counts = [int(c) for c in sys.argv[6:]]
    rows = []
    print(f"  {'members':>8} {'unbaler':>10} {'tar -xf':>10} {'ratio':>6}")
    for count in counts:
        ours, theirs, ratio = measure(unbaler, work, int(runs), int(size), count)
        rows.append((count, ours, theirs, ratio))
        print(f"  {count:>8,} {ours:>7.2f} ms {theirs:>7.2f} ms {ratio:>6.2f}", flush=True)
    with open(target, "w") as out:
        out.write(svg(rows, int(size)))


if __name__ == "__main__":
    main()
