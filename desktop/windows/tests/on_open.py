#!/usr/bin/env python3
"""Moves a folder's way from under a run the moment the run opens it.

    on_open.py CHECKED OTHER retarget LINK TARGET
    on_open.py CHECKED OTHER exchange ONE ANOTHER

Waits, through inotify, for the first open of the folder CHECKED, then
either points the link LINK at TARGET (a new link renamed over it in one
step) or makes ONE and ANOTHER trade places (RENAME_EXCHANGE), so that the
path the run was given now leads to OTHER. Then it touches CHECKED and
reads its own mark back: a file opened in CHECKED or OTHER before the mark
was opened before the move. It prints "ready" once it watches, then "in
time" where no file was, else "late" and the files. Last, as an attacker
covers their tracks, it moves the way back the moment the run creates a
.bale- file in CHECKED, so that a run that names its outputs by their
folder's path (as Wine does) names them where it made them, and prints
"moved back".
"""

import ctypes
import os
import struct
import sys

IN_OPEN, IN_ATTRIB, IN_CREATE, IN_ISDIR = 0x20, 0x04, 0x100, 0x40000000
AT_FDCWD, RENAME_EXCHANGE = -100, 2

checked, other, action, one, another = sys.argv[1:6]
libc = ctypes.CDLL(None, use_errno=True)
# The folder itself, whatever it is renamed to; opened before it is watched,
# as this open would count as the run's.
checked_fd = os.open(checked, os.O_RDONLY | os.O_DIRECTORY)
watcher = libc.inotify_init1(os.O_CLOEXEC)
watches = {libc.inotify_add_watch(watcher, path.encode(), IN_OPEN | IN_ATTRIB | IN_CREATE): path
           for path in (checked, other)}
if watcher < 0 or min(watches) < 0:
    sys.exit("on_open.py: cannot watch: " + os.strerror(ctypes.get_errno()))
checked_watch = next(wd for wd, path in watches.items() if path == checked)
print("ready", flush=True)


def events():
    while True:
        data = os.read(watcher, 65536)
        at = 0
        while at < len(data):
            wd, mask, _, length = struct.unpack_from("iIII", data, at)
            name = data[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace")
            at += 16 + length
            yield wd, mask, name


seen = events()
for wd, mask, name in seen:
    if wd == checked_watch and mask & IN_OPEN and mask & IN_ISDIR and not name:
        break


def move(to):
    if action == "retarget":
        fresh = one + ".new"
        os.symlink(to, fresh)
        os.rename(fresh, one)
    elif libc.renameat2(AT_FDCWD, one.encode(), AT_FDCWD, another.encode(), RENAME_EXCHANGE) != 0:
        sys.exit("on_open.py: exchange: " + os.strerror(ctypes.get_errno()))


back = os.readlink(one) if action == "retarget" else None
move(another)
os.utime(checked_fd)
early = []
for wd, mask, name in seen:
    if wd == checked_watch and mask & IN_ATTRIB and not name:
        break
    if mask & IN_OPEN and not mask & IN_ISDIR:
        early.append(os.path.join(watches[wd], name))
print("late: " + " ".join(early) if early else "in time", flush=True)
for wd, mask, name in seen:
    if wd == checked_watch and mask & IN_CREATE and name.startswith(".bale-"):
        break
move(back)
print("moved back", flush=True)
