#!/usr/bin/env python3
"""Writes base/letter_case_table.h from the Unicode character database.

File systems that ignore letter case (exFAT and NTFS through their up-case
tables, vfat) compare names one UTF-16 unit at a time by its simple
upper-case mapping, so the table holds exactly that for the Basic
Multilingual Plane, and the simple lower-case mapping for the other way.

    python3 scripts/make-letter-case.py [UnicodeData.txt]

The file is Debian's unicode-data package's by default.
"""
import pathlib
import re
import sys

source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt"
target = pathlib.Path(__file__).resolve().parent.parent / "base" / "letter_case_table.h"


def runs(field):
    """(first, last, step, delta): every step-th code point from first to
    last maps to itself plus delta; step 1 or 2 (alternating pairs). The
    runs come in order and never overlap, for a binary search."""
    found = []
    for line in open(source, encoding="utf-8"):
        fields = line.split(";")
        code = int(fields[0], 16)
        if code > 0xFFFF or not fields[field]:
            continue
        mapped = int(fields[field], 16)
        if mapped > 0xFFFF or mapped == code:
            continue
        delta = mapped - code
        if found:
            first, last, step, last_delta = found[-1]
            gap = code - last
            if last_delta == delta and gap in (1, 2) and (first == last or gap == step):
                found[-1] = (first, code, gap, delta)
                continue
        found.append((code, code, 1, delta))
    return found


def table(name, entries):
    lines = [f"inline constexpr CaseRun {name}[] = {{"]
    for first, last, step, delta in entries:
        lines.append(f"    {{0x{first:04X}, 0x{last:04X}, {step}, {delta}}},")
    lines.append("};")
    return "\n".join(lines)


version = "Unicode, version unknown"
try:
    readme = open(pathlib.Path(source).with_name("ReadMe.txt"), encoding="utf-8").read()
    found = re.search(r"Version (\d+\.\d+\.\d+)", readme)
    if found:
        version = "Unicode " + found.group(1)
except OSError:
    pass

text = f"""// Made by scripts/make-letter-case.py from UnicodeData.txt ({version}); do not edit.
// Runs of the Basic Multilingual Plane's simple case mappings.
#pragma once

#include <cstdint>

namespace bale::letter_case {{

struct CaseRun {{
  std::uint16_t first;
  std::uint16_t last;
  std::uint8_t step;  // 1, or 2 where upper and lower case alternate
  std::int32_t delta;
}};

// clang-format off
{table("kToUpper", runs(12))}

{table("kToLower", runs(13))}
// clang-format on

}}  // namespace bale::letter_case
"""
target.write_text(text)
print(f"{target}: written")
