#!/usr/bin/env bash
# xvfb_session_test.sh BINDIR DESKTOP_SOURCE SHOTS
# Uses both programs as a person would, on a real X server: picks files in the
# dialog by typing their paths, cancels it, dismisses the error boxes, and
# opens an archive through unbaler's desktop entry. Screenshots of the dialog
# and of each box go into SHOTS.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bin=$(cd "$1" && pwd) entries=$2 shots=$3
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"

on_exit() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  stop_xvfb
}
start_xvfb
# Only for sanitizer builds: the system libraries behind the dialog leak.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# screenshot WINDOW NAME: the screen where the window is, so that a popup
# over it (the file name completer) shows too.
screenshot() {
  screen_part "$1" "$shots/$2.png" || fail "no screenshot of $2"
}

# pick PATH [SHOT]: types PATH into the open dialog and accepts it.
pick() {
  local dialog
  dialog=$(window Open)
  xdotool type --delay 10 "$1"
  [ -z "${2:-}" ] || screenshot "$dialog" "$2"
  xdotool key Return
}

# dismiss TITLE SHOT: takes a screenshot of the box and presses its OK.
dismiss() {
  local box
  box=$(window "$1")
  screenshot "$box" "$2"
  xdotool key Return
}

expect_empty() { [ -z "$(ls -A "$1")" ] || fail "$2: $(ls -A "$1")"; }
expect_file() { [ "$(cat "$1" 2>/dev/null)" = "$2" ] || fail "$1 does not hold '$2'"; }

start=$scratch/start
mkdir "$start"
members=(carp.txt "made-up text" car.fce "made-up shape" uk.tga "made-up flag")

# unbaler: a picked archive comes apart beside itself, not in the folder the
# program was started from.
mkdir "$scratch/picked"
make_archive "$scratch/picked/car.viv" "${members[@]}"
launch "$start" "$bin/unbaler"
pick "$scratch/picked/car.viv" unbaler-dialog
finish 0
for ((i = 0; i < ${#members[@]}; i += 2)); do
  expect_file "$scratch/picked/${members[i]}" "${members[i + 1]}"
done
expect_empty "$start" "unbaler wrote into the folder it was started from"

# Escape in either dialog: nothing written, status 0.
for program in unbaler balesmith; do
  mkdir "$scratch/cancel-$program"
  make_archive "$scratch/cancel-$program/car.viv" "${members[@]}"
  cp "$scratch/picked/carp.txt" "$scratch/cancel-$program/dash.fce"
  launch "$scratch/cancel-$program" "$bin/$program"
  window Open >/dev/null
  xdotool key Escape
  finish 0
  [ "$(ls "$scratch/cancel-$program" | tr '\n' ' ')" = "car.viv dash.fce " ] \
    || fail "$program wrote after Escape: $(ls "$scratch/cancel-$program")"
done

# A member named to leave the folder fails the run (52): box, status 1, and
# nothing lands outside the archive's folder.
mkdir "$scratch/escaping"
make_archive "$scratch/escaping/car.viv" carp.txt "made-up text" '..\x' "outside"
launch "$start" "$bin/unbaler"
pick "$scratch/escaping/car.viv"
dismiss Unbaler unbaler-error-box
finish 1
[ ! -e "$scratch/x" ] || fail "a member was written outside the archive's folder"
expect_empty "$start" "unbaler wrote into the folder it was started from"

# Opening through the desktop entry, as a file manager's "Open with" does:
# %f is the archive, and no dialog is shown.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$entries/unbaler.desktop")"
open_with() {
  local word argv=()
  for word in "${command[@]}"; do
    case $word in
      unbaler) argv+=("$bin/unbaler") ;;
      %f) argv+=("$1") ;;
      *) argv+=("$word") ;;
    esac
  done
  launch "$start" "${argv[@]}"
}
mkdir "$scratch/opened"
make_archive "$scratch/opened/car.viv" "${members[@]}"
open_with "$scratch/opened/car.viv"
finish 0
expect_file "$scratch/opened/uk.tga" "made-up flag"

# A truncated archive (62) opened that way fails in a box, not on stderr.
head -c 40 "$scratch/opened/car.viv" >"$scratch/opened/short.viv"
open_with "$scratch/opened/short.viv"
dismiss Unbaler unbaler-open-with-error-box
finish 1
if grep -q "Error #" "$scratch/stderr"; then fail "the failure went to stderr too"; fi

# balesmith from its desktop entry: a folder named like a member cannot be
# probed; its box is dismissed and the archive is built from the rest. The
# member left out makes the run end as a failure.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$entries/balesmith.desktop")"
[ "${command[*]}" = balesmith ] || fail "balesmith's entry runs '${command[*]}'"
mkdir -p "$scratch/members/car.fce"
for name in carp.txt uk.tga dash.fce; do echo "made-up $name" >"$scratch/members/$name"; done
launch "$start" "$bin/balesmith"
pick "$scratch/members/uk.tga" balesmith-dialog
dismiss Balesmith balesmith-probe-error-box
finish 1
listed=$("$bin/unbaler" --list "$scratch/members/car.viv" | awk '{ print $3 }' | tr '\n' ' ')
[ "$listed" = "carp.txt dash.fce uk.tga " ] || fail "balesmith's car.viv holds: $listed"
expect_empty "$start" "balesmith wrote into the folder it was started from"

# balesmith picked beside an old car.viv whose other members lie in no file
# (the user forgot to take it apart): refused in a box, the archive kept.
mkdir "$scratch/forgot"
make_archive "$scratch/forgot/car.viv" "${members[@]}"
cp "$scratch/forgot/car.viv" "$scratch/forgot.viv"
echo "edited text" >"$scratch/forgot/carp.txt"
launch "$start" "$bin/balesmith"
pick "$scratch/forgot/carp.txt"
dismiss Balesmith balesmith-would-lose-members-box
finish 1
cmp -s "$scratch/forgot/car.viv" "$scratch/forgot.viv" || fail "the old car.viv was replaced"
[ "$(ls "$scratch/forgot" | tr '\n' ' ')" = "car.viv carp.txt " ] \
  || fail "balesmith wrote beside the old car.viv: $(ls "$scratch/forgot")"

# Given a folder with no catalogue file by a launcher, balesmith says so in
# a box rather than nowhere.
mkdir "$scratch/no-members"
echo "made-up notes" >"$scratch/no-members/readme.txt"
launch "$start" "$bin/balesmith" --desktop "$scratch/no-members"
dismiss Balesmith balesmith-nothing-found-box
finish 0
[ ! -e "$scratch/no-members/car.viv" ] || fail "balesmith wrote an archive of nothing"

# A file of another kind picked in unbaler's dialog fails in a box.
mkdir "$scratch/not-archive"
printf 'made-up notes, not an archive\n' >"$scratch/not-archive/notes.viv"
launch "$start" "$bin/unbaler"
pick "$scratch/not-archive/notes.viv"
dismiss Unbaler unbaler-not-an-archive-box
finish 1
[ "$(ls "$scratch/not-archive")" = notes.viv ] || fail "unbaler wrote beside a file of another kind"

echo "dialogs, boxes and the desktop entry behaved; screenshots in $shots"
