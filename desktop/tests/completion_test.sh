#!/usr/bin/env bash
# completion_test.sh BUILD BINDIR DATADIR
# Installs the command-line component into a scratch DESTDIR and completes
# command lines in a bash that has bash-completion loaded, those folders in
# PATH and XDG_DATA_DIRS: the completions are found where they are
# installed, offer the options each program's --help lists, the values
# its options take (folders for a DIR), .viv archives (and folders) and then
# their members to unbaler, and files and folders to balesmith.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build=$1 bindir=$2 datadir=$3
loader=/usr/share/bash-completion/bash_completion
[ -f "$loader" ] || { echo "SKIP: bash-completion is not installed"; exit 77; }

root=$scratch/root
DESTDIR=$root "${CMAKE:-cmake}" --install "$build" --component baletools >"$scratch/install.log" \
  || { cat "$scratch/install.log"; fail "cmake --install failed"; }

work=$scratch/work
mkdir -p "$work/sub" "$work/Archives.d"
touch "$work/SHOUT.VIV" "$work/Mixed.Viv" "$work/notes.txt" "$work/-dash.viv" "$work/sub/inner.viv"
make_archive "$work/car.viv" carp.txt "made-up text" car.fce "made-up shape"

# complete LINE: what bash-completion offers at the end of LINE, sorted, one
# per line; a folder ends in "/" as readline shows it.
complete_line() {
  # shellcheck disable=SC2016
  PATH=$root$bindir:$PATH XDG_DATA_DIRS=$root$datadir BASH_COMPLETION_USER_DIR=$scratch/none LINE=$1 \
    bash --norc --noprofile -c '
    source "$0"
    read -ra COMP_WORDS <<<"$LINE"
    [[ $LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$LINE COMP_POINT=${#LINE}
    __load_completion "${COMP_WORDS[0]}" || { echo "no completion found" >&2; exit 1; }
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\).*/\1/p")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    for reply in "${COMPREPLY[@]}"; do
      if [[ -d $reply ]]; then echo "$reply/"; else echo "$reply"; fi
    done | LC_ALL=C sort' "$loader"
}

# options_of PROGRAM: the long options the installed PROGRAM's --help lists,
# those that take a value with their "=", sorted, on one line: what a dash
# completes to, whatever options there are.
options_of() {
  "$root$bindir/$1" --help | sed -n 's/^ \+\(-[[:alnum:]], \+\)\?\(--[[:alnum:]-]\+=\?\).*/\2/p' \
    | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
# folder_options_of PROGRAM: each spelling of each option --help shows
# taking a DIR ("-C, --directory=DIR"), one a line.
folder_options_of() {
  "$root$bindir/$1" --help | sed -n 's/^ \+\(-[[:alnum:]], \+\)\?\(--[[:alnum:]-]\+\)=DIR .*/\1\2/p' \
    | tr -d ',' | tr ' ' '\n' | grep .
}
for program in unbaler balesmith; do
  [[ " $(options_of $program) " == *" --help "* ]] || fail "no options read from $program --help"
done
[ -n "$(folder_options_of unbaler)" ] || fail "no option taking a DIR read from unbaler --help"

archives="-dash.viv Archives.d/ Mixed.Viv SHOUT.VIV car.viv sub/"
folders="Archives.d/ sub/"

cases=(
  # line                expected, sorted
  "unbaler |$archives"
  "unbaler --l|--list"
  "unbaler -|$(options_of unbaler)"
  "unbaler --list |$archives"
  "unbaler --desktop S|SHOUT.VIV"
  "unbaler sub/|sub/inner.viv"
  "unbaler -- -|-dash.viv"
  "unbaler car.viv |car.fce carp.txt"
  "unbaler -v car.viv carp.txt c|car.fce carp.txt"
  "unbaler none.viv |"
  "unbaler --version |"
  "balesmith |-dash.viv Archives.d/ Mixed.Viv SHOUT.VIV car.viv notes.txt sub/"
  "balesmith -|$(options_of balesmith)"
  "balesmith --d|--desktop"
  "balesmith --l|--list"
  "balesmith --list n|notes.txt"
  "balesmith --desktop n|notes.txt"
  "balesmith sub |"
)
# Each option that takes a DIR: folders for its value, given apart or
# after "=", and archives after it.
while read -r option; do
  cases+=("unbaler $option |$folders" "unbaler -v $option Archives.d |$archives")
  [[ $option != --* ]] || cases+=("unbaler $option=|$folders" "unbaler $option=s|sub/")
done < <(folder_options_of unbaler)
for case in "${cases[@]}"; do
  line=${case%%|*} expected=${case#*|}
  answer=$(cd "$work" && complete_line "$line" | tr '\n' ' ' | sed 's/ $//') \
    || fail "'$line' could not be completed"
  [ "$answer" = "$expected" ] || fail "'$line' completes to '$answer', not '$expected'"
done
echo "${#cases[@]} command lines complete as expected"
