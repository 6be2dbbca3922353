#!/usr/bin/env python3
"""Made-up inputs for the benchmark: member files of random bytes, and an
archive of them written field by field here, not by the programs measured.

Usage:
  inputs.py members FOLDER COUNT BYTES     COUNT files m00000.bin... of BYTES each
  inputs.py named FOLDER BYTES NAME...     one file of BYTES for each NAME
  inputs.py archive FOLDER TARGET          the archive of FOLDER's files, sorted by name"""
import os
import sys


def field(value):
    return bytes([0, value >> 16 & 255, value >> 8 & 255, value & 255])


def write_files(folder, names, size):
    os.makedirs(folder, exist_ok=True)
    for name in names:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(os.urandom(size))


def write_archive(folder, target):
    names = sorted(os.listdir(folder))
    sizes = [os.path.getsize(os.path.join(folder, n)) for n in names]
    header = 16 + sum(len(n) + 9 for n in names)
    total = header + sum(sizes)
    if total > 0xFFFFFF:
        sys.exit(f"inputs: {total} bytes do not fit an archive")
    with open(target, "wb") as out:
        out.write(b"BIGF" + field(total) + field(len(names)) + field(header))
        offset = header
        for name, size in zip(names, sizes):
            out.write(field(offset) + field(size) + name.encode() + b"\0")
            offset += size
        for name in names:
            with open(os.path.join(folder, name), "rb") as member:
                out.write(member.read())


def main():
    verb, folder = sys.argv[1], sys.argv[2]
    if verb == "members":
        count, size = int(sys.argv[3]), int(sys.argv[4])
        write_files(folder, [f"m{i:05d}.bin" for i in range(count)], size)
    elif verb == "named":
        write_files(folder, sys.argv[4:], int(sys.argv[3]))
    elif verb == "archive":
        write_archive(folder, sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
