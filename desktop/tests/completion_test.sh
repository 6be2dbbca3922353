#!/usr/bin/env bash
# completion_test.sh BUILD BINDIR DATADIR
# Installs the command-line component into a scratch DESTDIR and completes
# command lines in a bash that has bash-completion loaded, those folders in
# PATH and XDG_DATA_DIRS: the completions are found where they are
# installed, offer the options each program's --help lists, .viv archives
# (and folders) to unbaler, and files and folders to balesmith.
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
touch "$work/car.viv" "$work/SHOUT.VIV" "$work/Mixed.Viv" "$work/notes.txt" "$work/-dash.viv" \
  "$work/sub/inner.viv"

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
# sorted, on one line: what a dash completes to, whatever options there are.
options_of() {
  "$root$bindir/$1" --help | sed -n 's/^ \+\(-[[:alnum:]], \+\)\?\(--[[:alnum:]-]\+\).*/\2/p' \
    | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
for program in unbaler balesmith; do
  [[ " $(options_of $program) " == *" --help "* ]] || fail "no options read from $program --help"
done

cases=(
  # line                expected, sorted
  "unbaler |-dash.viv Archives.d/ Mixed.Viv SHOUT.VIV car.viv sub/"
  "unbaler --l|--list"
  "unbaler -|$(options_of unbaler)"
  "unbaler --list |-dash.viv Archives.d/ Mixed.Viv SHOUT.VIV car.viv sub/"
  "unbaler --desktop S|SHOUT.VIV"
  "unbaler sub/|sub/inner.viv"
  "unbaler -- -|-dash.viv"
  "unbaler car.viv |"
  "unbaler --version |"
  "balesmith |-dash.viv Archives.d/ Mixed.Viv SHOUT.VIV car.viv notes.txt sub/"
  "balesmith -|$(options_of balesmith)"
  "balesmith --d|--desktop"
  "balesmith --l|"
  "balesmith --desktop n|notes.txt"
  "balesmith sub |"
)
for case in "${cases[@]}"; do
  line=${case%%|*} expected=${case#*|}
  answer=$(cd "$work" && complete_line "$line" | tr '\n' ' ' | sed 's/ $//') \
    || fail "'$line' could not be completed"
  [ "$answer" = "$expected" ] || fail "'$line' completes to '$answer', not '$expected'"
done
echo "${#cases[@]} command lines complete as expected"
