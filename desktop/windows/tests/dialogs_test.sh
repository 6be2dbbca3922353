#!/usr/bin/env bash
# dialogs_test.sh BINDIR WINPOKE SOURCE SHOTS
# Both programs started with no argument under Wine, as from the Start menu:
# the system's open dialog with each program's filters, a full path typed
# into it and Open pressed, cancels by button and by key, and the error
# boxes read and dismissed. Form1 must stay hidden throughout. Screenshots of
# the dialogs and boxes go into SHOTS.
set -euo pipefail
bin=$(cd "$1" && pwd) winpoke=$(realpath "$2") source=$3 shots=$4
source "$(dirname "$0")/lib.sh"

map_drive p "$scratch"
watch_form1

# The folder the programs are started from: the dialog opens there, and
# nothing may be written there.
start=$scratch/start
mkdir -p "$start/sub"
for name in a.viv b.txt c.fce; do echo "made-up $name" >"$start/$name"; done
start_names=$(names "$start")
members=(carp.txt "made-up text" car.fce "made-up shape" uk.tga "made-up flag")

# pick PROGRAM PATH SHOT: PROGRAM's dialog, opened in the start folder; PATH
# is typed into its name box, the dialog shot into SHOT and Open pressed.
# The dialog is checked first: the program's filters in force, the
# read-only box hidden, Form1 hidden.
pick() {
  local program=$1 path=$2 shot=$3 filters first shown controls
  # How many filters it offers, the one in force, how many entries of the
  # start folder that one lets through.
  case $program in
    unbaler) filters=2 first='*.viv' shown=2 ;; # sub and a.viv
    balesmith) filters=1 first='*.*' shown=4 ;;
  esac
  forget_folders
  launch "$start" "$bin/$program.exe"
  wait_box Open
  until_says "$shown" poke items Open "$id_file_list"
  [ "$(poke items Open "$id_file_types")" = "$filters" ] \
    || fail "$program offers $(poke items Open "$id_file_types")"
  [ "$(poke text Open "$id_file_types")" = "$first" ] \
    || fail "$program's filter is $(poke text Open "$id_file_types")"
  controls=$(poke list Open)
  grep -q "^$id_read_only Button .*(hidden)\$" <<<"$controls" || fail "the read-only box shows"
  expect_form1_hidden
  poke set Open "$id_file_name" "$path"
  [ "$(poke text Open "$id_file_name")" = "$path" ] \
    || fail "the name box holds $(poke text Open "$id_file_name")"
  shot Open "$shot"
  poke press Open "$id_ok"
}

# unbaler: the picked archive comes apart beside itself, also in a folder
# whose name is not ASCII.
mkdir "$scratch/picked é"
make_archive "$scratch/picked é/car.viv" "${members[@]}"
pick unbaler 'P:\picked é\car.viv' unbaler-dialog
finish 0
for ((i = 0; i < ${#members[@]}; i += 2)); do
  expect_file "$scratch/picked é/${members[i]}" "${members[i + 1]}"
done
[ "$(names "$start")" = "$start_names" ] || fail "unbaler wrote into the folder it was started from"

# Cancel, by the button and by Escape, in either program: nothing written,
# status 0, nothing said.
for program in unbaler balesmith; do
  for way in button escape; do
    folder=$scratch/cancel-$program-$way
    mkdir "$folder"
    make_archive "$folder/car.viv" "${members[@]}"
    echo "made-up shape" >"$folder/dash.fce"
    forget_folders
    launch "$folder" "$bin/$program.exe"
    wait_box Open
    expect_form1_hidden
    case $way in
      button) poke press Open "$id_cancel" ;;
      escape)
        window=$(xwindow Open)
        timeout 10 xdotool windowfocus --sync "$window" key Escape \
          || fail "Escape did not reach the dialog"
        ;;
    esac
    finish 0
    expect_names "$folder" "car.viv dash.fce "
    [ ! -s "$scratch/stdout" ] || fail "$program said after a cancel: $(cat "$scratch/stdout")"
  done
done

# A member named to leave the folder stops the run (52) in one box; nothing
# lands outside, and the line does not go to stderr as well.
mkdir "$scratch/escaping"
make_archive "$scratch/escaping/car.viv" carp.txt "made-up text" '..\x' "outside"
pick unbaler 'P:\escaping\car.viv' unbaler-dialog-refused-member
expect_box Unbaler 'Error # 52 : Bad file name or number: ..\x'
expect_form1_hidden
shot Unbaler unbaler-error-box
poke answer Unbaler
finish 1
[ ! -e "$scratch/x" ] || fail "a member was written outside the archive's folder"
! grep -q 'Error #' "$scratch/stderr" || fail "the failure went to stderr too"

# catalogue_archive FILE FOLDER NAME...: the archive balesmith should make
# of these members of FOLDER, in catalogue order. (Members end without a
# newline: the shell would drop it here.)
catalogue_archive() {
  local file=$1 folder=$2 name
  shift 2
  local -a pairs=()
  while read -r name; do
    for wanted in "$@"; do
      [ "$name" = "$wanted" ] && pairs+=("$name" "$(cat "$folder/$name")")
    done
  done <"$source/balesmith/catalogue.txt"
  make_archive "$file" "${pairs[@]}"
}

# balesmith: a file picked in a folder of members gives car.viv there, of
# the catalogue files alone.
mkdir "$scratch/members"
for name in uk.tga carp.txt car.fce; do printf "made-up %s" "$name" >"$scratch/members/$name"; done
echo "not a member" >"$scratch/members/notes.txt"
pick balesmith 'P:\members\uk.tga' balesmith-dialog
finish 0
catalogue_archive "$scratch/expected.viv" "$scratch/members" carp.txt car.fce uk.tga
cmp "$scratch/expected.viv" "$scratch/members/car.viv" || fail "balesmith's car.viv differs"
listed=$(wine "$bin/unbaler.exe" --list 'P:\members\car.viv' | tr -d '\r' | awk '{ print $3 }' \
  | tr '\n' ' ')
[ "$listed" = "carp.txt car.fce uk.tga " ] || fail "unbaler lists balesmith's car.viv as: $listed"

# A folder named like a member cannot be probed (75): its box comes first,
# before any archive, then car.viv is built from the rest and the run ends 1.
mkdir -p "$scratch/probe/dash.fce"
for name in carp.txt uk.tga; do printf "made-up %s" "$name" >"$scratch/probe/$name"; done
pick balesmith 'P:\probe\carp.txt' balesmith-dialog-probe
expect_box Balesmith 'Error # 75 : Path/File access error'
[ ! -e "$scratch/probe/car.viv" ] || fail "car.viv was written before the probe box"
expect_form1_hidden
shot Balesmith balesmith-probe-box
poke answer Balesmith
finish 1
catalogue_archive "$scratch/expected.viv" "$scratch/probe" carp.txt uk.tga
cmp "$scratch/expected.viv" "$scratch/probe/car.viv" || fail "balesmith's car.viv differs"

[ ! -s "$scratch/form1-seen" ] || fail "Form1 became visible"
echo "dialogs and boxes behaved; screenshots in $shots"
