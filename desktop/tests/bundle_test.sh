#!/usr/bin/env bash
# bundle_test.sh OUT SOURCE VERSION DEBS MIMETYPE
# Makes the bundle with scripts/bundle.sh into OUT from the build folder
# that release_build.sh left in DEBS, and installs it
# as an unprivileged user into a scratch home whose HOME, XDG_DATA_HOME and
# PATH point into it: the MIME type is registered with unbaler's entry as
# its default, the programs run from ~/.local/bin, the README is there, and
# each program, started by name under Xvfb with the system's Qt hidden in a
# private mount namespace, shows its dialog with the bundle's Qt.
# uninstall.sh leaves the home as it was. Then, in homes of their own:
# install.sh stops at a file or link it did not make, or at a home or data
# folder whose name holds a line break, with nothing changed; uninstall.sh
# keeps what the user put or changed since, and makes the MIME database
# again without the type.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

out=$1 source=$(cd "$2" && pwd) VERSION=$3 build=$(echo "$4"/baletools/obj-*) mime_type=$5
for tool in Xvfb xdotool xdg-mime update-mime-database desktop-file-validate unshare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
rm -rf "$out"
tarball=$(bash "$source/scripts/bundle.sh" "$out" "$build" | tail -n 1)
[ "$(basename "$tarball")" = "baletools-$VERSION-linux-$(uname -m).tar.gz" ] \
  || fail "the bundle is $tarball, not of version $VERSION"

user=baletools-builder
id -u "$user" >/dev/null 2>&1 \
  || useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null
# All the user is handed lies in scratch, which they may enter wherever the
# build lies.
chmod 755 "$scratch"
cd "$scratch"
home=$scratch/home unpacked=$scratch/unpacked settings=$scratch/settings
mkdir "$home" "$unpacked" "$settings"
chown "$user:" "$home" "$unpacked" "$settings"
install -m 644 "$tarball" "$scratch/"
data=$home/data
# The user's session: no desktop of its own, so xdg-mime answers from the
# databases; the programs' settings kept out of the home.
as_user() {
  runuser -u "$user" -- env -i HOME="$home" XDG_DATA_HOME="$data" XDG_DATA_DIRS=/usr/share \
    XDG_CONFIG_HOME="$settings/config" XDG_CACHE_HOME="$settings/cache" \
    XDG_RUNTIME_DIR="$settings/runtime" PATH="$home/.local/bin:/usr/bin:/bin" \
    ${DISPLAY:+DISPLAY="$DISPLAY"} "$@"
}
as_user mkdir -m 700 "$settings/runtime"
as_user tar -C "$unpacked" -xzf "$scratch/$(basename "$tarball")"
bundle=$unpacked/$(basename "$tarball" .tar.gz)
cmp -s "$bundle/README.md" "$source/README.md" || fail "the bundle's README.md is not the README"

as_user "$bundle/install.sh" >"$scratch/install.log" 2>&1 \
  || fail "install.sh failed: $(cat "$scratch/install.log")"
[ "$(as_user sh -c 'command -v unbaler')" = "$home/.local/bin/unbaler" ] \
  || fail "unbaler is not found by name in ~/.local/bin"
for entry in unbaler unbaler_into_folder balesmith; do
  complaints=$(desktop-file-validate "$data/applications/$entry.desktop" 2>&1) \
    || fail "desktop-file-validate: $complaints"
  grep -q "^Exec=$home/.local/bin/${entry%%_*}\( \|\$\)" "$data/applications/$entry.desktop" \
    || fail "$entry.desktop does not start $home/.local/bin/${entry%%_*}"
done
[ "$(grep -c "^Exec=$home/.local/bin/unbaler " "$data/kio/servicemenus/unbaler.desktop")" = 2 ] \
  || fail "the service menu does not start $home/.local/bin/unbaler"
cmp -s "$data/doc/baletools/README.md" "$source/README.md" \
  || fail "install.sh put no README in $data/doc/baletools"
default=$(as_user xdg-mime query default "$mime_type")
[ "$default" = unbaler.desktop ] || fail "xdg-mime query default $mime_type: '$default'"
make_archive "$scratch/archive" carp.txt "made-up text"
cp "$scratch/archive" "$unpacked/no-extension"
type=$(as_user xdg-mime query filetype "$unpacked/no-extension")
[ "$type" = "$mime_type" ] || fail "xdg-mime query filetype: '$type', not $mime_type"
round_trip "$home/.local/bin" "$source/sample/car.viv"

# The dialog: Qt's libraries are empty files and its plugins folder an empty
# one in the namespace the program runs in.
qt_libraries=$(qtpaths6 --query QT_INSTALL_LIBS) qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
hide_qt='for library in "$1"/libQt6*.so.*; do
    [ -L "$library" ] || mount --bind /dev/null "$library"
  done
  mount -t tmpfs -o size=1m none "$2"
  [ ! -s "$1/libQt6Core.so.6" ] || { echo "Qt is not hidden" >&2; exit 1; }
  shift 2
  exec "$@"'
on_exit() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  stop_xvfb
}
start_xvfb
for program in unbaler balesmith; do
  launch "$home" unshare --mount --propagation private bash -c "$hide_qt" hide-qt \
    "$qt_libraries" "$qt_plugins" runuser -u "$user" -- env -i HOME="$home" \
    XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$settings/config" XDG_CACHE_HOME="$settings/cache" \
    XDG_RUNTIME_DIR="$settings/runtime" PATH="$home/.local/bin:/usr/bin:/bin" \
    DISPLAY="$DISPLAY" "$program"
  window Open >/dev/null
  # This run's, not another suite's on the same machine: its home is ours.
  running=""
  for candidate in $(pgrep -u "$user" -x "$program"); do
    if tr '\0' '\n' <"/proc/$candidate/environ" 2>/dev/null | grep -qxF "HOME=$home"; then
      running=$candidate
    fi
  done
  [ -n "$running" ] || fail "no $program of $user runs"
  qt=$(grep -o '/[^ ]*libQt6[^ ]*' "/proc/$running/maps" | sort -u)
  [ -n "$qt" ] || fail "$program shows a dialog without Qt"
  ! grep -v "^$home/.local/lib/" <<<"$qt" || fail "$program loaded Qt from outside the bundle"
  xdotool key Escape
  finish 0
done

as_user "$data/baletools/uninstall.sh" >"$scratch/uninstall.log" 2>&1 \
  || fail "uninstall.sh failed: $(cat "$scratch/uninstall.log")"
left=$(find "$home" -mindepth 1)
[ -z "$left" ] || fail "uninstall.sh left behind:"$'\n'"$left"

# The cases below, each in a home of its own, with the bundle but for its
# Qt, which is what they copy most and check least.
small=$unpacked/without-qt
as_user cp -a "$bundle" "$small"
as_user find "$small/lib" -depth -name qt6 -type d -exec rm -r {} +
[ -f "$small/install.sh" ] && [ -z "$(find "$small" -name 'libQt6*')" ] || fail "the bundle without Qt holds Qt"
# state DIR: what DIR holds,
# with each entry's type, mode and link target and each file's bytes.
state() {
  (cd "$1" && find . -printf '%y %m %p -> %l\n' | sort && find . -type f -exec sha256sum {} + | sort -k 2)
}
# fresh_home NAME: an empty home of the user's, its data folder ~/data.
mkdir -m 755 "$scratch/cases"
fresh_home() {
  home=$scratch/cases/$1 data=$scratch/cases/$1/data
  mkdir -m 755 "$home"
  chown "$user:" "$home"
}
# refused SCRIPT WHAT LINE...: SCRIPT, run from the home, exits 1 saying
# each LINE, and the home stays as it was.
refused() {
  local script=$1 what=$2 before status=0 line
  shift 2
  before=$(state "$home")
  (cd "$home" && as_user "$script") >"$scratch/case.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "$what: exit status $status; $(cat "$scratch/case.log")"
  for line in "$@"; do
    grep -qxF -- "$line" "$scratch/case.log" || fail "$what: no line '$line' in: $(cat "$scratch/case.log")"
  done
  [ "$(state "$home")" = "$before" ] \
    || fail "$what changed the home:"$'\n'"$(diff <(echo "$before") <(state "$home"))"
}
uninstall() {
  as_user "$data/baletools/uninstall.sh" >"$scratch/case.log" 2>&1 \
    || fail "uninstall.sh failed: $(cat "$scratch/case.log")"
}

# A user's own programs, one a link to their own build, and a link to
# nowhere where an entry would go: each is named, none is written through.
fresh_home in-the-way
as_user sh -c 'mkdir -p ~/.local/bin ~/build "$XDG_DATA_HOME/applications"
  echo "my own balesmith" >~/.local/bin/balesmith
  echo "my own unbaler" >~/build/unbaler
  ln -s ~/build/unbaler ~/.local/bin/unbaler
  ln -s ~/nowhere "$XDG_DATA_HOME/applications/unbaler.desktop"'
refused "$small/install.sh" "install.sh over the user's files" \
  "install.sh: these are in the way, and install.sh did not make them:" \
  "  $home/.local/bin/unbaler" "  $home/.local/bin/balesmith" \
  "  $data/applications/unbaler.desktop"
# A folder it cannot make, found on the way: what it made goes again.
fresh_home undone
as_user sh -c 'mkdir -p "$XDG_DATA_HOME" && echo "my own icons" >"$XDG_DATA_HOME/icons"'
refused "$small/install.sh" "install.sh where a folder it needs is a file" \
  "install.sh: failed; nothing was installed"
# The record holds a name a line: a home or data folder whose name holds a
# line break would have it name the user's ~/notes.
fresh_home $'a\nbreak'
as_user sh -c 'echo "my notes" >~/notes'
refused "$small/install.sh" "install.sh in a home with a line break" \
  "install.sh: HOME or XDG_DATA_HOME holds a line break; nothing was installed"
fresh_home line-break
as_user sh -c 'echo "my notes" >~/notes'
installed_data=$data
data=$home/share$'\n'$home/notes
refused "$small/install.sh" "install.sh into a data folder with a line break" \
  "install.sh: HOME or XDG_DATA_HOME holds a line break; nothing was installed"
data=$installed_data
as_user "$small/install.sh" >/dev/null
data=$home/share$'\n'$home/notes
refused "$installed_data/baletools/uninstall.sh" "uninstall.sh with a data folder with a line break" \
  "uninstall.sh: HOME or XDG_DATA_HOME holds a line break; nothing was removed"
data=$installed_data
uninstall

# What the user put in ~/.local/bin or changed there since stays, and so
# does the folder; the rest goes.
fresh_home changed
as_user "$small/install.sh" >/dev/null
as_user sh -c 'echo "my own tool" >~/.local/bin/tool
  echo "my own balesmith" >~/.local/bin/balesmith
  mkdir ~/build && echo "my own unbaler" >~/build/unbaler
  ln -sf ~/build/unbaler ~/.local/bin/unbaler'
uninstall
for kept in balesmith unbaler; do
  grep -qxF "kept, as it changed since it was installed: $home/.local/bin/$kept" "$scratch/case.log" \
    || fail "uninstall.sh did not say it kept $kept: $(cat "$scratch/case.log")"
done
[ "$(cd "$home" && find . -mindepth 1 | sort | tr '\n' ' ')" = \
  "./.local ./.local/bin ./.local/bin/balesmith ./.local/bin/tool ./.local/bin/unbaler ./build ./build/unbaler " ] \
  || fail "uninstall.sh left: $(cd "$home" && find . -mindepth 1 | sort | tr '\n' ' ')"
[ "$(cat "$home/.local/bin/tool" "$home/.local/bin/balesmith" "$home/.local/bin/unbaler")" = \
  "my own tool"$'\n'"my own balesmith"$'\n'"my own unbaler" ] || fail "uninstall.sh changed the user's files"

# The MIME database is made again without the type: where the user has a
# package of their own, it is as it was before the install; where the
# user's MIME folder holds none, it claims no *.viv.
package='<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-made-up"><comment>Made up</comment><glob pattern="*.made-up"/></mime-type>
</mime-info>'
fresh_home own-mime
as_user sh -c 'mkdir -p "$XDG_DATA_HOME/mime/packages" && printf "%s\n" "$1" >"$XDG_DATA_HOME/mime/packages/made-up.xml"
  update-mime-database "$XDG_DATA_HOME/mime"' own-mime "$package"
before=$(state "$home")
as_user "$small/install.sh" >/dev/null
grep -q ':[*][.]viv$' "$data/mime/globs2" || fail "install.sh did not add *.viv to the user's MIME database"
uninstall
[ "$(state "$home")" = "$before" ] \
  || fail "uninstall.sh left the home with a MIME package otherwise:"$'\n'"$(diff <(echo "$before") <(state "$home"))"
fresh_home no-package
as_user mkdir -p "$data/mime/packages"
as_user "$small/install.sh" >/dev/null
uninstall
[ -f "$data/mime/globs2" ] && ! grep -q ':[*][.]viv$' "$data/mime/globs2" \
  || fail "after uninstall.sh, the user's MIME database still claims *.viv"

echo "bundle $(basename "$tarball") ($(du -k "$tarball" | cut -f 1) KiB): installed, run, dialog shown with its own Qt, uninstalled; refused in the way and on a line break, kept the user's files, MIME database made again"
