#!/usr/bin/env bash
# faults_test.sh FAULT BINDIR WINPOKE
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
#   moved_folder  the folder each program was given, reached through a
#              link or below a parent, has its way moved by a Linux process
#              the moment the run opens it (the link retargeted, the parent
#              exchanged), and moved back once the run makes its first
#              output there: nothing is read from or written into the other
#              folder
# and, as root with a second Unix user (nobody) sharing the folder:
#   placed_link  in a 1777 folder the second user links a member name to a
#              file of the runner's they cannot read, and gives a file of
#              theirs a second name: both refused (70), their plain file
#              and the runner's packed
#   private_temporary  the second user opens every .bale- file the moment
#              it appears while balesmith rebuilds a 600 car.viv from a 600
#              member and unbaler replaces 600 members: refused each time
#   others_old_file  an old car.viv and an old member the second user
#              placed, hidden: the new files are the run's own (600, not
#              hidden), where the runner's own hidden old file hands its
#              attribute on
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

# "${as_other[@]}" COMMAND...: COMMAND as the second user, who shares a
# folder with the runner; these faults need root to be that user.
as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
# The system's own, which the second user may run wherever the runner's is.
python=/usr/bin/python3
needs_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: $fault needs root, to act as a second user"
    exit 77
  fi
  # The second user passes through the scratch folder, as through a home.
  chmod 755 "$scratch"
}
# holds FILE TEXT: FILE holds TEXT somewhere; lacks FILE TEXT: nowhere.
holds() { grep -qF -- "$2" "$1" 2>/dev/null || fail "$1 does not hold '$2'"; }
lacks() { ! grep -qF -- "$2" "$1" 2>/dev/null || fail "$1 holds '$2'"; }
# run_program PROGRAM ARGUMENT...: PROGRAM.exe from a shell; status, err.
run_program() {
  local program=$1
  shift
  status=0
  wine "$bin/$program.exe" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  err=$(tr -d '\r' <"$scratch/err")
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
    write_archive "$folder/car.viv" '[("a\\b\\first", b"made-up first")]
      + [("m%04d" % i, b"made-up %d" % i) for i in range(3000)]
      + [("a\\b\\last", b"made-up last")]'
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

  moved_folder)
    # The paths pass through big, a folder of 20,000 names spelled in another
    # letter case there, which Wine finds only by listing big: each time the
    # run resolves a path after it opened its folder, the move has time.
    big=$scratch/big
    mkdir "$big"
    python3 -c 'import os, sys
for i in range(20000): open(os.path.join(sys.argv[1], "junk%05d" % i), "w").close()' "$big"
    map_drive g "$scratch"
    test_cleanup() { [ -z "${mover:-}" ] || kill "$mover" 2>/dev/null || true; }
    for way in retarget exchange; do
      for program in balesmith unbaler; do
        case=$way/$program
        for attempt in 1 2 3 4 5; do
          rm -rf "${scratch:?}/checked" "${scratch:?}/other" "$big/link" "$big/p" "$big/q"
          if [ "$way" = retarget ]; then
            checked=$scratch/checked other=$scratch/other
            mkdir "$checked" "$other"
            ln -s ../checked "$big/link"
            given='G:\big\LINK'
            move=(retarget "$big/link" ../other)
          else
            checked=$big/p/cars other=$big/q/cars
            mkdir -p "$checked" "$other"
            given='G:\big\P\cars'
            move=(exchange "$big/p" "$big/q")
          fi
          if [ "$program" = balesmith ]; then
            echo "made-up checked text" >"$checked/carp.txt"
            echo "made-up other shape" >"$other/car.fce"
            echo "made-up other data" >"$other/fedata.jap"
          else
            make_archive "$checked/car.viv" carp.txt "made-up checked text"
            make_archive "$other/car.viv" carp.txt "made-up other text" secret.txt "made-up other secret"
            given+='\car.viv'
          fi
          before=$(cd "$other" && ls -A && md5sum ./*)
          checked_inode=$(stat -c %i "$checked")
          # Emptied here: the last attempt's "ready" must not stand for this one's.
          : >"$scratch/move"
          python3 "$(dirname "$0")/on_open.py" "$checked" "$other" "${move[@]}" \
            >>"$scratch/move" 2>&1 &
          mover=$!
          tries=300 until_says ready head -n 1 "$scratch/move"
          run_program "$program" "$given"
          # It tells once it has read its mark back.
          for _ in $(seq 200); do
            [ -z "$(sed -n 2p "$scratch/move")" ] || break
            sleep 0.1
          done
          kill "$mover" 2>/dev/null || true
          wait "$mover" || true
          mover=""
          verdict=$(sed -n 2p "$scratch/move")
          [ "$verdict" = "in time" ] && break
          [[ $verdict == late* ]] || fail "$case: the move: $(cat "$scratch/move"); status $status; stderr: $err; $(ls -la "$big/p" "$big/q" "$big/link" 2>&1)"
        done
        [ "$verdict" = "in time" ] || fail "$case: the folder was opened each time before the move"
        # Where each folder is now, exchanged or exchanged back.
        if [ "$way" = exchange ] && [ "$(stat -c %i "$big/q/cars")" = "$checked_inode" ]; then
          checked=$big/q/cars other=$big/p/cars
        fi
        after=$(cd "$other" && ls -A && md5sum ./*)
        [ "$before" = "$after" ] || fail "$case: the other folder changed: $before, now $after"
        # Wine renames a temporary by the path it keeps for its folder, which
        # leads to the other folder once the parent is exchanged, and may
        # already once the link is retargeted (Wine works that path out just
        # after the open): the output then fails 75, nothing written there
        # either, and its temporary may stay.
        if [ "$status" -ne 0 ]; then
          [ "$status" -eq 1 ] && [[ $err == *"Error # 75 : "* ]] \
            || fail "$case: status $status; stderr: $err"
        fi
        if [ "$program" = balesmith ]; then
          lacks "$checked/car.viv" "made-up other"
          [ "$status" -ne 0 ] || holds "$checked/car.viv" "made-up checked text"
        else
          lacks "$checked/carp.txt" "made-up other"
          [ ! -e "$checked/secret.txt" ] || fail "$case: the other archive was taken apart"
          [ "$status" -ne 0 ] || expect_file "$checked/carp.txt" "made-up checked text"
        fi
      done
    done
    ;;

  placed_link)
    needs_root
    shared=$scratch/shared mine=$scratch/mine
    mkdir -m 1777 "$shared"
    mkdir -m 700 "$mine"
    echo "made-up private key" >"$mine/key"
    make_archive "$mine/car.viv" carp.txt "made-up private text"
    chmod 600 "$mine/key" "$mine/car.viv"
    map_drive s "$shared"
    echo "made-up text" >"$shared/carp.txt"
    "${as_other[@]}" ln -s ../mine/key "$shared/car.fce"
    "${as_other[@]}" sh -c "echo made-up theirs >'$shared/fedata.jap' && ln '$shared/fedata.jap' '$shared/dash.fce'"
    "${as_other[@]}" sh -c "echo made-up plain >'$shared/uk.tga'"
    "${as_other[@]}" ln -s ../mine/car.viv "$shared/their.viv"
    run_program balesmith 'S:\'
    [ "$status" -eq 1 ] || fail "balesmith: status $status; stderr: $err"
    for name in car.fce dash.fce fedata.jap; do
      grep -qxF "balesmith: Error # 70 : Permission denied: S:\\\\$name" <<<"$err" \
        || fail "balesmith did not refuse $name; stderr: $err"
    done
    lacks "$shared/car.viv" "made-up private key"
    lacks "$shared/car.viv" "made-up theirs"
    holds "$shared/car.viv" "made-up text"
    holds "$shared/car.viv" "made-up plain"
    run_program unbaler 'S:\their.viv'
    [ "$status" -eq 1 ] && [ "$err" = 'unbaler: Error # 70 : Permission denied: S:\\their.viv' ] \
      || fail "unbaler on their link: status $status; stderr: $err"
    lacks "$shared/carp.txt" "made-up private text"
    ;;

  private_temporary)
    needs_root
    folder=$scratch/private
    mkdir -m 755 "$folder"
    map_drive t "$folder"
    # Big enough that a temporary lives a while: 8 MB, and 300 members.
    python3 -c 'import sys; open(sys.argv[1], "wb").write(b"made-up private text " * 400000)' \
      "$folder/carp.txt"
    members='[("m%03d" % i, b"made-up private member %d " % i * 1000) for i in range(300)]'
    write_archive "$folder/members.viv" "$members"
    for i in $(seq -f %03g 0 299); do echo -n old >"$folder/m$i"; done
    echo "old archive" >"$folder/car.viv"
    chmod 600 "$folder"/*
    # The second user opens each .bale- file as it appears and says what came of it.
    "${as_other[@]}" "$python" - "$folder" >"$scratch/peek" 2>&1 <<'PY' &
import ctypes, os, struct, sys
folder = sys.argv[1]
libc = ctypes.CDLL(None, use_errno=True)
watcher = libc.inotify_init1(0)
if libc.inotify_add_watch(watcher, folder.encode(), 0x100) < 0:  # IN_CREATE
    sys.exit("cannot watch: " + os.strerror(ctypes.get_errno()))
print("ready", flush=True)
while True:
    data = os.read(watcher, 65536)
    at = 0
    while at < len(data):
        _, _, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16:at + 16 + length].rstrip(b"\0").decode()
        at += 16 + length
        if not name.startswith(".bale-"):
            continue
        try:
            os.close(os.open(os.path.join(folder, name), os.O_RDONLY))
            print("read", name, flush=True)
        except PermissionError:
            print("refused", name, flush=True)
        except FileNotFoundError:
            print("gone", name, flush=True)
PY
    peeker=$!
    test_cleanup() { kill "$peeker" 2>/dev/null || true; }
    tries=300 until_says ready head -n 1 "$scratch/peek"
    run_program balesmith 'T:\'
    [ "$status" -eq 0 ] || fail "balesmith: status $status; stderr: $err"
    run_program unbaler 'T:\members.viv'
    [ "$status" -eq 0 ] || fail "unbaler: status $status; stderr: $err"
    sleep 1
    ! grep -q '^read ' "$scratch/peek" || fail "the second user read a temporary: $(grep '^read ' "$scratch/peek")"
    grep -q '^refused' "$scratch/peek" || fail "no temporary was seen: $(cat "$scratch/peek")"
    for name in car.viv m000 m299; do
      [ "$(stat -c %a "$folder/$name")" = 600 ] || fail "$name is $(stat -c %a "$folder/$name")"
    done
    echo "$fault: $(grep -c '^refused' "$scratch/peek") temporaries refused to the second user"
    ;;

  others_old_file)
    needs_root
    folder=$scratch/shared
    mkdir -m 1777 "$folder"
    map_drive o "$folder"
    echo "made-up text" >"$folder/carp.txt"
    make_archive "$folder/members.viv" car.fce "made-up shape"
    # hidden OWNER FILE: an old FILE of OWNER's, hidden as Wine keeps it (a
    # DOS attribute in an extended attribute). Under Wine a list shows only
    # the owner's bits and everyone's, and the new file gets neither from
    # another's: the attribute is what a run would hand on to be seen.
    hidden() {
      local run=()
      [ "$1" = runner ] || run=("${as_other[@]}")
      "${run[@]}" "$python" -c 'import os, sys
with open(sys.argv[1], "w") as out: out.write("old")
os.setxattr(sys.argv[1], "user.DOSATTRIB", b"0x2")
os.chmod(sys.argv[1], 0o640)' "$2"
    }
    is_hidden() {
      python3 -c 'import os, sys
try: sys.exit(0 if int(os.getxattr(sys.argv[1], "user.DOSATTRIB").strip(b"\0"), 16) & 2 else 1)
except OSError: sys.exit(1)' "$1"
    }
    for owner in other runner; do
      rm -f "$folder/car.viv" "$folder/car.fce"
      hidden "$owner" "$folder/car.viv"
      hidden "$owner" "$folder/car.fce"
      is_hidden "$folder/car.viv" || fail "Wine keeps no hidden attribute here"
      run_program balesmith 'O:\'
      [ "$status" -eq 0 ] || fail "balesmith over the $owner's car.viv: status $status; stderr: $err"
      run_program unbaler 'O:\members.viv'
      [ "$status" -eq 0 ] || fail "unbaler over the $owner's car.fce: status $status; stderr: $err"
      expect_file "$folder/car.fce" "made-up shape"
      for name in car.viv car.fce; do
        mode=$(stat -c %a "$folder/$name")
        [ "$mode" = 600 ] || fail "$name replacing the $owner's: mode $mode"
        if [ "$owner" = other ]; then
          ! is_hidden "$folder/$name" || fail "$name took the other user's old attributes"
        else
          is_hidden "$folder/$name" || fail "$name did not keep the runner's own attributes"
        fi
      done
    done
    ;;

  *) fail "no fault '$fault'" ;;
esac
case $fault in
  linked_folder) echo "$fault: nothing was written through the link" ;;
  swapped_folder) echo "$fault: nothing was written outside (status $status)" ;;
  modes) echo "$fault: no replaced file became more open" ;;
  moved_folder) echo "$fault: nothing was read or written through the moved way" ;;
  placed_link) echo "$fault: what the second user placed was refused" ;;
  private_temporary) ;;
  others_old_file) echo "$fault: the second user's old files handed nothing on" ;;
  *) echo "$fault: the old file came through and no temporary stayed" ;;
esac
