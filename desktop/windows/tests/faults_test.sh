#!/usr/bin/env bash
# faults_test.sh full_disk|held_file|read_only|linked_folder BINDIR WINPOKE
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

  *) fail "no fault '$fault'" ;;
esac
case $fault in
  linked_folder) echo "$fault: nothing was written through the link" ;;
  *) echo "$fault: the old file came through and no temporary stayed" ;;
esac
