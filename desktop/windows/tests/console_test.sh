#!/usr/bin/env bash
# console_test.sh BINDIR WINPOKE SHOTS
# unbaler.exe is a console program. From a shell (output captured, through
# cmd.exe, on a terminal, in a console window) its lines and exit status
# arrive there, and a console keeps the code pages it had; started as
# Explorer starts programs, with a console of its own that nobody reads, it
# lets that console go before anything shows, and a failure comes in a box.
set -euo pipefail
bin=$(cd "$1" && pwd) winpoke=$(realpath "$2") shots=$3
source "$(dirname "$0")/lib.sh"

map_drive q "$scratch"
make_archive "$scratch/car.viv" carp.txt "made-up text" car.fce "made-up shape"
make_archive "$scratch/refused.viv" carp.txt "made-up text" '..\x' "outside"
listing="      49       12 carp.txt
      61       13 car.fce"
unbaler=$(winepath -w "$bin/unbaler.exe")
# A box shows a name as it is; a line doubles its backslashes, so that no
# two names print alike.
refused='Error # 52 : Bad file name or number: ..\x'
refused_line='Error # 52 : Bad file name or number: ..\\x'

# run COMMAND...: stdout, stderr (CR dropped) and status of one run.
run() {
  status=0
  "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  out=$(tr -d '\r' <"$scratch/out")
  err=$(tr -d '\r' <"$scratch/err")
}
# expect STATUS OUT ERR: what the last run gave.
expect() {
  [ "$status" = "$1" ] || fail "status $status, not $1; stderr: $err"
  [ "$out" = "$2" ] || fail "stdout '$out', not '$2'"
  [ "$err" = "$3" ] || fail "stderr '$err', not '$3'"
}

# on SHELL ARGUMENT...: unbaler run from a shell with its output captured,
# straight or through cmd /c, whose own exit status is the program's.
on() {
  local shell=$1
  shift
  case $shell in
    direct) run wine "$bin/unbaler.exe" "$@" ;;
    cmd) run wine cmd /c "$unbaler $*" ;;
  esac
}
for shell in direct cmd; do
  on $shell --list 'Q:\car.viv'
  expect 0 "$listing" ""
  on $shell 'Q:\missing.viv'
  expect 1 "" 'unbaler: Error # 53 : File not found: Q:\\missing.viv (File not found)'
  on $shell 'Q:\refused.viv'
  expect 1 "" "unbaler: $refused_line"
done

# With no desktop at all (Wine with no display): started without a path,
# either program says why on stderr, and where to read its usage, and exits 2; with
# --desktop a failure is the plain path run's line.
for program in unbaler balesmith; do
  run env -u DISPLAY wine "$bin/$program.exe"
  [ "$status" = 2 ] && [ -z "$out" ] \
    && [ "$(head -n 1 <<<"$err")" = "$program: no desktop to show the open-file dialog on;\
 give a path on the command line." ] \
    && [ "$(tail -n 1 <<<"$err")" = "Try '$program --help' for more information." ] \
    || fail "$program with no desktop: status $status, stderr '$err'"
done
run env -u DISPLAY wine "$bin/unbaler.exe" --desktop 'Q:\refused.viv'
expect 1 "" "unbaler: $refused_line"

# A listing whose standard output is closed fails with the system's reason.
status=0
wine "$bin/unbaler.exe" --list 'Q:\car.viv' 2>"$scratch/err" >&- </dev/null || status=$?
err=$(tr -d '\r' <"$scratch/err")
[ "$status" -eq 1 ] && [ "$err" = "unbaler: write error: Invalid handle" ] \
  || fail "a listing to a closed output: status $status, stderr '$err'"

# On a terminal Wine gives the program a console of its own with no window:
# a terminal's, kept, so the lines reach the terminal. (Wine draws that
# console with cursor moves in place of spaces: compared without either.)
status=0
terminal=$(script -qec "wine '$bin/unbaler.exe' --list 'Q:\\car.viv'" /dev/null) || status=$?
[ "$status" -eq 0 ] || fail "on a terminal: status $status"
terminal=$(sed 's/\x1b\[[?0-9;]*[A-Za-z]//g' <<<"$terminal" | tr -d ' \r\n')
[ "$terminal" = "$(tr -d ' \n' <<<"$listing")" ] || fail "on a terminal: '$terminal'"

# In a console window's console, which starts in the OEM code page: the
# console's input and output code pages are the same after a listing, a
# run and a failing run, and names show there as they are.
mkdir "$scratch/é"
make_archive "$scratch/é/names.viv" "fédé.txt" "made-up" "ポイント.txt" "made-up"
cp "$scratch/car.viv" "$scratch/é/"
# in_console ARGUMENT...: unbaler's status and what the console shows, the
# code pages checked.
in_console() {
  local in_before in_after out_before out_after
  status=0
  poke console "$unbaler" "$@" >"$scratch/console" || status=$?
  read -r _ in_before in_after _ out_before out_after <"$scratch/console"
  [ -n "$in_before" ] && [ "$in_before" = "$in_after" ] && [ "$out_before" = "$out_after" ] \
    || fail "unbaler $* changed the console's code pages: $(head -n 1 "$scratch/console")"
  out=$(tail -n +2 "$scratch/console")
}
in_console --list 'Q:\é\names.viv'
[ "$status" -eq 0 ] && [ "$out" = "      60        7 fédé.txt
      67        7 ポイント.txt" ] || fail "the console shows '$out' after --list, status $status"
in_console 'Q:\é\car.viv'
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "the console shows '$out' after a run, status $status"
in_console 'Q:\é\missing.viv'
[ "$status" -eq 1 ] \
  && [ "$out" = 'unbaler: Error # 53 : File not found: Q:\\é\\missing.viv (File not found)' ] \
  || fail "the console shows '$out' after a failing run, status $status"

# explorer_start KEEP_CONSOLE: starts unbaler on refused.viv as Explorer
# does, through ShellExecute with no console around, either alone or inside
# a console window that stays (cmd.exe's, shared). While its box is up,
# counts the console windows on screen in 10 samples.
explorer_start() {
  case $1 in
    alone) launch "$scratch" start /wait /unix "$bin/unbaler.exe" 'Q:\refused.viv' ;;
    shared) launch "$scratch" start /wait cmd /c "$unbaler --desktop Q:\\refused.viv" ;;
  esac
  wait_box Unbaler
  consoles=0
  for _ in $(seq 10); do
    consoles=$((consoles + $(console_windows)))
    sleep 0.05
  done
}

explorer_start alone
expect_box Unbaler "$refused"
shot Unbaler unbaler-no-console-box
[ "$consoles" -eq 0 ] || fail "a console window showed in $consoles of 10 samples"
poke answer Unbaler
finish 1
! grep -q 'Error #' "$scratch/stdout" "$scratch/stderr" || fail "the failure went to a stream too"
[ ! -e "$scratch/x" ] || fail "a member was written outside the archive's folder"

# The samples do see a console window when there is one.
explorer_start shared
[ "$consoles" -gt 0 ] || fail "no console window seen around a shared console"
poke answer Unbaler
finish 1

# A run that succeeds, started the same way: done, with no box at all.
mkdir "$scratch/quiet"
cp "$scratch/car.viv" "$scratch/quiet/"
launch "$scratch" start /wait /unix "$bin/unbaler.exe" 'Q:\quiet\car.viv'
finish 0
expect_names "$scratch/quiet" "car.fce car.viv carp.txt "

echo "console runs behaved"
