#!/bin/sh
# Installs baletools from this folder into your own folders, without root:
# the programs into ~/.local/bin, the dialog module and its Qt into
# ~/.local/lib, the rest into $XDG_DATA_HOME (~/.local/share), where the MIME
# type and the desktop entries are registered. uninstall.sh, copied to
# $XDG_DATA_HOME/baletools/, takes all of it away again.
#
# Nothing already there is replaced: a file or link in the way stops the
# install before anything is changed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
prefix=$HOME/.local
data=${XDG_DATA_HOME:-$prefix/share}
for folder in "$HOME" "$data"; do
  case $folder in
    /*) ;;
    *) echo "install.sh: HOME and XDG_DATA_HOME must be absolute paths, not '$folder'" >&2; exit 1 ;;
  esac
done
# The record of what is made has a name a line.
case $HOME$data in
  *'
'*)
    echo "install.sh: HOME or XDG_DATA_HOME holds a line break; nothing was installed" >&2
    exit 1
    ;;
esac
record=$data/baletools/installed
if [ -e "$record" ]; then
  echo "install.sh: baletools is installed already; run $data/baletools/uninstall.sh first" >&2
  exit 1
fi

# What goes where, one "MODE SOURCE TARGET" a line: SOURCE, a name in this
# folder, holds no space, so TARGET is what follows the second.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
plan=$scratch/plan
for program in unbaler balesmith; do
  printf '%s\n' "755 bin/$program $prefix/bin/$program"
done >"$plan"
(cd "$here" && find lib -type f | sort) | while IFS= read -r file; do
  printf '%s\n' "644 $file $prefix/$file"
done >>"$plan"
(cd "$here/share" && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r file; do
  printf '%s\n' "644 share/$file $data/$file"
done >>"$plan"
printf '%s\n' "755 uninstall.sh $data/baletools/uninstall.sh" >>"$plan"

# Anything in the way, a link even to nowhere, stops it here.
in_the_way=$scratch/in-the-way
{
  while IFS= read -r line; do
    target=${line#* }
    printf '%s\n' "${target#* }"
  done <"$plan"
  printf '%s\n' "$record"
} | while IFS= read -r target; do
  if [ -e "$target" ] || [ -L "$target" ]; then
    printf '  %s\n' "$target"
  fi
done >"$in_the_way"
if [ -s "$in_the_way" ]; then
  {
    echo "install.sh: these are in the way, and install.sh did not make them:"
    cat "$in_the_way"
    echo "Nothing was changed; move them away, then run install.sh again."
  } >&2
  exit 1
fi

# The entries and the service menu start the programs by their full path,
# which a desktop session's PATH may not hold (unless it needs quoting):
# edited here, before anything is written.
edited=$scratch/edited
while IFS= read -r line; do
  rest=${line#* }
  entry=${rest%% *}
  case $entry in
    share/applications/*.desktop | share/kio/servicemenus/*.desktop) ;;
    *) continue ;;
  esac
  mkdir -p "$edited/${entry%/*}"
  cp "$here/$entry" "$edited/$entry"
  case $prefix in
    *[!A-Za-z0-9/._+-]*) ;;
    *)
      for program in unbaler balesmith; do
        sed -i -e "s|^Exec=$program |Exec=$prefix/bin/$program |" \
          -e "s|^Exec=$program\$|Exec=$prefix/bin/$program|" \
          -e "s|^TryExec=$program\$|TryExec=$prefix/bin/$program|" "$edited/$entry"
      done
      ;;
  esac
done <"$plan"

# What is made is written down as it is made, folders included: a failure
# on the way takes it all away again.
made=$scratch/made
: >"$made"
undo() {
  [ -z "${record_made:-}" ] || rm -f "$record"
  tac "$made" | while IFS= read -r line; do
    case $line in
      file\ *) rm -f "${line#file }" ;;
      folder\ *) rmdir "${line#folder }" 2>/dev/null || true ;;
    esac
  done
  rm -rf "$scratch"
  echo "install.sh: failed; nothing was installed" >&2
}
trap undo EXIT
trap 'exit 1' HUP INT TERM
make_folder() {
  if [ ! -d "$1" ]; then
    make_folder "$(dirname "$1")"
    mkdir "$1"
    printf '%s\n' "folder $1" >>"$made"
  fi
}
# Made only where nothing is, even now (noclobber), then filled.
set -C
put() {
  make_folder "$(dirname "$2")"
  : >"$2"
  printf '%s\n' "file $2" >>"$made"
  cat "$1" >>"$2"
  chmod "$3" "$2"
}
while IFS= read -r line; do
  mode=${line%% *}
  rest=${line#* }
  from=$here/${rest%% *}
  [ ! -f "$edited/${rest%% *}" ] || from=$edited/${rest%% *}
  put "$from" "${rest#* }" "$mode"
done <"$plan"

if command -v update-mime-database >/dev/null; then
  update-mime-database "$data/mime"
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$data/applications"
fi
# For uninstall.sh, each file with the SHA-256 of what it holds, which is
# checked before the file is removed: "folder PATH", "file SHA256 PATH".
: >"$record"
record_made=yes
while IFS= read -r line; do
  case $line in
    file\ *) printf '%s\n' "file $(sha256sum <"${line#file }" | cut -d ' ' -f 1) ${line#file }" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$made" >>"$record"
trap 'rm -rf "$scratch"' EXIT
echo "baletools is installed: the programs are in $prefix/bin"
case :$PATH: in
  *":$prefix/bin:"*) ;;
  *) echo "add $prefix/bin to your PATH to start them by name" ;;
esac
