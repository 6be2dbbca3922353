#!/usr/bin/env python3
"""Writes sample/car.viv from the catalogue files found in sample/members.

With --members it first rewrites the generated binary members, so the whole
sample can be reproduced byte for byte. The text members are hand-written.
"""

import argparse
import pathlib
import struct
import sys

VALUE_MAX = 0xFFFFFF
ROOT = pathlib.Path(__file__).resolve().parent.parent
CATALOGUE = (ROOT / "balesmith" / "catalogue.txt").read_text().split()
MEMBERS = ROOT / "sample" / "members"
ARCHIVE = ROOT / "sample" / "car.viv"


def value_field(value):
    if not 0 <= value <= VALUE_MAX:
        sys.exit(f"make-sample: {value} does not fit in a value field")
    return b"\0" + value.to_bytes(3, "big")


def noise(seed, count):
    # A fixed linear congruential generator: the same bytes on every machine.
    state = seed
    out = bytearray()
    for _ in range(count):
        state = (1103515245 * state + 12345) % (1 << 31)
        out.append((state >> 16) & 0xFF)
    return bytes(out)


def tiny_image(width, height):
    # Uncompressed 24-bit image with a bottom-left origin: three stripes.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0)
    stripes = [(0x30, 0x60, 0xC0), (0xF0, 0xF0, 0xF0), (0x20, 0x20, 0xD0)]
    pixels = bytearray()
    for row in range(height):
        blue, green, red = stripes[row * len(stripes) // height]
        pixels += bytes((blue, green, red)) * width
    return header + bytes(pixels)


def write_generated_members():
    generated = {
        "car.fce": noise(0x5EED01, 384),
        "dash.fce": noise(0x5EED02, 200),
        "uk.tga": tiny_image(6, 6),
    }
    for name, data in generated.items():
        (MEMBERS / name).write_bytes(data)


def build_archive(names):
    contents = [(MEMBERS / name).read_bytes() for name in names]
    header_size = 16 + sum(len(name.encode()) + 9 for name in names)
    directory = bytearray()
    offset = header_size
    for name, data in zip(names, contents):
        directory += value_field(offset) + value_field(len(data)) + name.encode() + b"\0"
        offset += len(data)
    header = b"BIGF" + value_field(offset) + value_field(len(names)) + value_field(header_size)
    return header + bytes(directory) + b"".join(contents)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--members", action="store_true",
                        help="rewrite the generated binary members first")
    args = parser.parse_args()

    if args.members:
        write_generated_members()

    present = {path.name for path in MEMBERS.iterdir() if path.is_file()}
    strangers = sorted(present - set(CATALOGUE))
    if strangers:
        sys.exit(f"make-sample: not in the catalogue: {' '.join(strangers)}")
    names = [name for name in CATALOGUE if name in present]
    if not names:
        sys.exit(f"make-sample: no catalogue file in {MEMBERS}")

    ARCHIVE.write_bytes(build_archive(names))
    print(f"make-sample: wrote {ARCHIVE.relative_to(ROOT)} with {len(names)} members")


if __name__ == "__main__":
    main()
