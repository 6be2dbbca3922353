#!/usr/bin/env python3
"""Fails when a source includes a folder that its layer may not use.

    python3 scripts/check-layers.py

Every .cpp and .h of the rooms below is read for its #include "..." lines.
A file's room is its top-level folder; a host folder is a folder under a
room named after a host (files/linux/, frame/win32/, ...). The rules,
lowest room first:

    base       uses nothing of ours
    archive    base
    files      base
    frame      base, files
    unbaler, balesmith: base, archive, files, frame
    testing, fuzz, bench, adversary, and every test (*_test.cpp, *_test.h):
               all the rooms

and for host folders:

  - shared code never names a host folder: it reaches its host through the
    interface that the host's folder implements;
  - a host folder may use the other folders of its own host (frame/linux/
    uses files/linux/ and frame/qt/), never another host's;
  - tests, the test helpers, fuzz, bench and the adversary may use a host's
    folder, as they try that host's own ways.

The one include without a folder is the host's path_rules.h, which each host
folder of files/ has and the build puts on the include path; only files/
itself includes it. A generated header in the build folder is named alone
too (catalogue_names.h).
"""

import os
import re
import sys

# Each room and the rooms it may include, itself left out.
ROOMS = {
    "base": set(),
    "archive": {"base"},
    "files": {"base"},
    "frame": {"base", "files"},
    "unbaler": {"base", "archive", "files", "frame"},
    "balesmith": {"base", "archive", "files", "frame"},
}
EVERY_ROOM = {"base", "archive", "files", "frame", "unbaler", "balesmith", "testing"}
for room in ("testing", "fuzz", "bench", "adversary"):
    ROOMS[room] = EVERY_ROOM

# The folders of each host, whatever the room.
HOSTS = {
    "linux": {"files/linux", "frame/linux", "frame/qt", "testing/linux"},
    "win32": {"files/win32", "frame/win32", "testing/win32"},
}
HOST_OF = {folder: host for host, folders in HOSTS.items() for folder in folders}

# Includes without a folder, and who may write them.
UNQUALIFIED = {
    "path_rules.h": lambda path: path.startswith("files/"),
    "catalogue_names.h": lambda path: path.startswith("balesmith/"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def host_folder(path):
    """The host folder a path lies in, or None."""
    parts = path.split("/")
    folder = "/".join(parts[:2])
    return folder if len(parts) > 2 and folder in HOST_OF else None


def is_test(path):
    return path.endswith(("_test.cpp", "_test.h"))


def tries_hosts(path):
    """Whether a file may use any host's folder: tests and what serves them."""
    return is_test(path) or path.startswith(("testing/", "fuzz/", "bench/", "adversary/"))


def judge(path, included):
    """What is wrong with `path` including `included`, or None."""
    room = path.split("/")[0]
    if "/" not in included:
        may = UNQUALIFIED.get(included)
        if may and may(path):
            return None
        return "names no folder"
    target_room = included.split("/")[0]
    may_use = EVERY_ROOM if is_test(path) else ROOMS[room]
    if target_room != room and target_room not in may_use:
        return f"{room}/ may not use {target_room}/"
    target_host = host_folder(included)
    if target_host is None:
        return None
    own_host = HOST_OF.get(host_folder(path))
    if own_host == HOST_OF[target_host] or tries_hosts(path):
        return None
    if own_host is not None:
        return f"a {own_host} folder may not use the {HOST_OF[target_host]} host's {target_host}/"
    return f"shared code may not name the host folder {target_host}/"


def sources():
    """Every C++ source of the rooms, as a path from the repository root."""
    for room in sorted(ROOMS):
        for folder, _, names in sorted(os.walk(room)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def outside_the_rooms():
    """C++ sources in a top-level folder that is no room: a new room unlisted.
    Build folders (build/, or a package's, with a CMakeCache.txt) are left out."""
    for top in sorted(os.listdir(".")):
        if top in ROOMS or top.startswith(".") or top == "build" or not os.path.isdir(top):
            continue
        if os.path.exists(os.path.join(top, "CMakeCache.txt")):
            continue
        for folder, _, names in os.walk(top):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    paths = list(sources())
    faults = 0
    for path in outside_the_rooms():
        print(f"{path}: in no room this check knows; add its folder to ROOMS")
        faults += 1
    for path in paths:
        with open(path, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                fault = judge(path, match.group(1))
                if fault:
                    print(f'{path}:{number}: #include "{match.group(1)}": {fault}')
                    faults += 1
    if faults:
        print(f"layers: {faults} includes against the layering above", file=sys.stderr)
        return 1
    print(f"layers: {len(paths)} files keep to their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
