#!/usr/bin/env bash
# faults_test.sh full_disk|held_file|read_only|linked_folder|swapped_folder|modes BINDIR WINPOKE
# Real file-system failures under Wine, where an old file of a member's name
# must come through unchanged and no temporary may stay:
#   full_disk  the archive's folder on a 256 KiB tmpfs mapped as a drive, a
#              member larger than the room left: failure 61 (needs root),
#              then a listing into a file there once the drive is full:
#              a write error with the system's reason
#   held_file  the old file held open by another program with no sharing
#              at all: failure 70; once let go, the same run replaces it
#   read_only  the old file read-only: failure 70 with the system's reason
#   linked_folder  a member's sub-folder that is a Unix link out of the
#              archive's folder, which Wine's handles do not show as a
#              link: failure 75 and nothing written; a real one is used
#   swapped_folder  a\b\first, 3,000 members, a\b\last; while the 3,000
#              are written, a is swapped in one step for a link to
#              ../outside: nothing lands outside, and the run ends 0 (last
#              in the real folder) or fails 75 on a\b\last
#   modes      an old member and an old car.viv of Unix mode 600, 640, 660,
#              700, 711, 750, 620 or 604, replaced by unbaler and balesmith:
#              the new file is never more open; it keeps the owner's read
#              and write, as Wine lets a Windows program see no more
set -euo pipefail
fault=$1 bin=$(cd "$2" && pwd) winpoke=$(realpath "$3")
source "$(dirname "$0")/lib.sh"

# extract LETTER: unbaler on LETTER:\car.viv from a shell.
extract() {
  status=0
  wine "$bin/unbaler.exe" "$1:\\car.viv" >"$scratch/out" 2>"$scratch/err" || status=$?
  err=$(tr -d '\r' <"$scratch/err")
}
# expect_failure LINE: the run failed (1) with one line beginning LINE; the
# reason the system gives follows it.
expect_failure() {
  [ "$status" -eq 1 ] || fail "status $status, not 1; stderr: $err"
  [[ $err == "$1 ("*")" && $err != *$'\n'* ]] || fail "stderr '$err', not '$1 (...)'"
}

case $fault in
  full_disk)
    folder=$scratch/full
    mkdir "$folder"
    if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=256k tmpfs "$folder" 2>"$scratch/mount.err"
    then
      echo "SKIP: no tmpfs can be mounted here (needs root):" \
        "$(cat "$scratch/mount.err" 2>/dev/null)"
      exit 77
    fi
    test_cleanup() { umount "$folder"; }
    map_drive f "$folder"
    # 150,000 bytes fit once, as the archive, but not twice.
    big=$(head -c 150000 /dev/zero | tr '\0' 'b')
    make_archive "$folder/car.viv" carp.txt "made-up text" big.bin "$big"
    cp "$folder/car.viv" "$scratch/car.viv"
    echo "old big" >"$folder/big.bin"
    extract f
    expect_failure 'unbaler: Error # 61 : Disk full: big.bin'
    expect_file "$folder/big.bin" "old big"
    expect_file "$folder/carp.txt" "made-up text"
    expect_names "$folder" "big.bin car.viv carp.txt "
    cmp "$scratch/car.viv" "$folder/car.viv" || fail "the archive changed"
    head -c 1M /dev/zero >"$folder/filler" 2>/dev/null || true
    status=0
    wine "$bin/unbaler.exe" --list 'F:\car.viv' >"$folder/listing" 2>"$scratch/err" || status=$?
    err=$(tr -d '\r' <"$scratch/err")
    [ "$status" -eq 1 ] && [ "$err" = "unbaler: write error: Disk full" ] \
      || fail "a listing on a full drive: status $status, stderr '$err'"
    ;;

  held_file)
    folder=$scratch/held
    mkdir "$folder"
    map_drive h "$folder"
    make_archive "$folder/car.viv" carp.txt "made-up text" car.fce "made-up shape"
    echo "old shape" >"$folder/car.fce"
    wine "$winpoke" hold 'H:\car.fce' 120 >"$scratch/hold" 2>&1 &
    holder=$!
    test_cleanup() { kill "$holder" 2>/dev/null || true; }
    hold_says() { tr -d '\r' <"$scratch/hold"; }
    until_says held hold_says
    extract h
    expect_failure 'unbaler: Error # 70 : Permission denied: car.fce'
    expect_file "$folder/car.fce" "old shape"
    expect_names "$folder" "car.fce car.viv carp.txt "
    kill "$holder"
    wait "$holder" || true
    extract h
    [ "$status" -eq 0 ] || fail "once let go: status $status; stderr: $err"
    expect_file "$folder/car.fce" "made-up shape"
    ;;

  read_only)
    folder=$scratch/unwritable
    mkdir "$folder"
    map_drive r "$folder"
    make_archive "$folder/car.viv" car.fce "made-up shape"
    echo "old shape" >"$folder/car.fce"
    chmod a-w "$folder/car.fce"
    extract r
    expect_failure 'unbaler: Error # 70 : Permission denied: car.fce'
    expect_file "$folder/car.fce" "old shape"
    expect_names "$folder" "car.fce car.viv "
    ;;

  linked_folder)
    folder=$scratch/linked
    mkdir -p "$folder/real" "$folder/deep" "$scratch/outside"
    ln -s ../outside "$folder/sub"
    ln -s ../../outside "$folder/deep/down"
    map_drive l "$folder"
    for member in 'sub\x' 'deep\down\x' 'real\x'; do
      make_archive "$folder/car.viv" "$member" "made-up data"
      extract l
      case $member in
        real*)
          [ "$status" -eq 0 ] || fail "$member: status $status; stderr: $err"
          expect_file "$folder/real/x" "made-up data"
          ;;
        *)
          [ "$status" -eq 1 ] \
            && [ "$err" = "unbaler: Error # 75 : Path/File access error: ${member//\\/\\\\}" ] \
            || fail "$member: status $status, stderr '$err'"
          ;;
      esac
      expect_names "$scratch/outside" ""
    done
    ;;

  swapped_folder)
    folder=$scratch/swapped
    mkdir -p "$folder/a/b" "$scratch/outside/b"
    ln -s ../outside "$folder/link"
    map_drive w "$folder"
    python3 - "$folder/car.viv" <<'PY'
import struct, sys
members = [("a\\b\\first", b"made-up first")]
members += [("m%04d" % i, b"made-up %d" % i) for i in range(3000)]
members += [("a\\b\\last", b"made-up last")]
field = lambda value: struct.pack(">I", value)
header = 16 + sum(len(name) + 9 for name, _ in members)
offset, entries = header, b""
for name, data in members:
    entries += field(offset) + field(len(data)) + name.encode() + b"\0"
    offset += len(data)
with open(sys.argv[1], "wb") as out:
    out.write(b"BIGF" + field(offset) + field(len(members)) + field(header) + entries)
    out.write(b"".join(data for _, data in members))
PY
    # Once the 100th member is there, a and the link trade places in one
    # rename (RENAME_EXCHANGE); the swap must come before the run's end.
    python3 - "$folder" >"$scratch/swap" 2>&1 <<'PY' &
import ctypes, os, sys, time
folder = sys.argv[1]
while not os.path.exists(os.path.join(folder, "m0100")):
    time.sleep(0.001)
libc = ctypes.CDLL(None, use_errno=True)
at = -100  # AT_FDCWD
if libc.renameat2(at, os.path.join(folder, "a").encode(), at,
                  os.path.join(folder, "link").encode(), 2) != 0:
    print("swap failed:", os.strerror(ctypes.get_errno()))
elif os.path.exists(os.path.join(folder, "m2999")):
    print("swapped too late")
else:
    print("swapped")
PY
    swapper=$!
    test_cleanup() { kill "$swapper" 2>/dev/null || true; }
    status=0
    wine "$bin/unbaler.exe" 'W:\car.viv' >"$scratch/out" 2>"$scratch/err" || status=$?
    err=$(tr -d '\r' <"$scratch/err")
    wait "$swapper" || true
    [ "$(cat "$scratch/swap")" = swapped ] || fail "the swap: $(cat "$scratch/swap")"
    [ -L "$folder/a" ] || fail "a is not the link after the run"
    expect_names "$scratch/outside/b" ""
    expect_file "$folder/link/b/first" "made-up first"
    if [ "$status" -eq 0 ]; then
      expect_file "$folder/link/b/last" "made-up last"
    else
      [ "$status" -eq 1 ] && [ "$err" = 'unbaler: Error # 75 : Path/File access error: a\\b\\last' ] \
        || fail "status $status, stderr '$err'"
      [ ! -e "$folder/link/b/last" ] || fail "last was written, and the run failed"
    fi
    expect_file "$folder/m2999" "made-up 2999"
    ;;

  modes)
    folder=$scratch/modes
    mkdir "$folder"
    map_drive m "$folder"
    for mode in 600 640 660 700 711 750 620 604; do
      rm -rf "${folder:?}"/*
      for name in car.fce carp.txt; do printf "made-up %s" "$name" >"$folder/$name"; done
      # balesmith replaces car.viv, then unbaler car.fce.
      echo "old archive" >"$folder/car.viv"
      chmod "$mode" "$folder/car.viv"
      status=0
      wine "$bin/balesmith.exe" 'M:\carp.txt' >"$scratch/out" 2>"$scratch/err" || status=$?
      [ "$status" -eq 0 ] || fail "balesmith over a car.viv of mode $mode: status $status;" \
        "stderr: $(tr -d '\r' <"$scratch/err")"
      echo "old shape" >"$folder/car.fce"
      chmod "$mode" "$folder/car.fce"
      extract m
      [ "$status" -eq 0 ] || fail "unbaler over a car.fce of mode $mode: status $status; stderr: $err"
      expect_file "$folder/car.fce" "made-up car.fce"
      for name in car.viv car.fce; do
        after=$(stat -c %a "$folder/$name")
        [ $((8#$after & ~8#$mode)) -eq 0 ] && [ "$after" = "$(printf %o $((8#$mode & 8#600)))" ] \
          || fail "$name: mode $mode before, $after after"
      done
    done
    ;;

  *) fail "no fault '$fault'" ;;
esac
case $fault in
  linked_folder) echo "$fault: nothing was written through the link" ;;
  swapped_folder) echo "$fault: nothing was written outside (status $status)" ;;
  modes) echo "$fault: no replaced file became more open" ;;
  *) echo "$fault: the old file came through and no temporary stayed" ;;
esac
