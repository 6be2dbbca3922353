#!/bin/sh
# Installs baletools from this folder into your own folders, without root:
# the programs into ~/.local/bin, the dialog module and its Qt into
# ~/.local/lib, the rest into $XDG_DATA_HOME (~/.local/share), where the MIME
# type and the desktop entries are registered. uninstall.sh, copied to
# $XDG_DATA_HOME/baletools/, takes all of it away again.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
prefix=$HOME/.local
data=${XDG_DATA_HOME:-$prefix/share}
case $data in
  /*) ;;
  *) echo "install.sh: XDG_DATA_HOME must be an absolute path, not '$data'" >&2; exit 1 ;;
esac
record=$data/baletools/installed
if [ -e "$record" ]; then
  echo "install.sh: baletools is installed already; run $data/baletools/uninstall.sh first" >&2
  exit 1
fi

# What is made is written down, folders made included, for uninstall.sh.
made=$(mktemp)
trap 'rm -f "$made"' EXIT
make_folder() {
  if [ ! -d "$1" ]; then
    make_folder "$(dirname "$1")"
    mkdir "$1"
    echo "$1/" >>"$made"
  fi
}
# put FROM TO MODE
put() {
  make_folder "$(dirname "$2")"
  cp "$1" "$2"
  chmod "$3" "$2"
  echo "$2" >>"$made"
}

for program in unbaler balesmith; do
  put "$here/bin/$program" "$prefix/bin/$program" 755
done
(cd "$here" && find lib -type f) | while IFS= read -r file; do
  put "$here/$file" "$prefix/$file" 644
done
(cd "$here/share" && find . -type f | sed 's|^\./||') | while IFS= read -r file; do
  put "$here/share/$file" "$data/$file" 644
done
put "$here/uninstall.sh" "$data/baletools/uninstall.sh" 755

# The entries start the programs by their full path, which a desktop
# session's PATH may not hold (unless it needs quoting).
case $prefix in
  *[!A-Za-z0-9/._+-]*) ;;
  *)
    for entry in "$data"/applications/unbaler*.desktop "$data"/applications/balesmith.desktop \
      "$data"/kio/servicemenus/unbaler.desktop; do
      for program in unbaler balesmith; do
        sed -i -e "s|^Exec=$program |Exec=$prefix/bin/$program |" \
          -e "s|^Exec=$program\$|Exec=$prefix/bin/$program|" \
          -e "s|^TryExec=$program\$|TryExec=$prefix/bin/$program|" "$entry"
      done
    done
    ;;
esac

if command -v update-mime-database >/dev/null; then
  update-mime-database "$data/mime"
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$data/applications"
fi
make_folder "$data/baletools"
mv "$made" "$record"
trap - EXIT
echo "baletools is installed: the programs are in $prefix/bin"
case :$PATH: in
  *":$prefix/bin:"*) ;;
  *) echo "add $prefix/bin to your PATH to start them by name" ;;
esac
