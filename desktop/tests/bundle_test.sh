#!/usr/bin/env bash
# bundle_test.sh OUT SOURCE VERSION DEBS MIMETYPE
# Makes the bundle with scripts/bundle.sh into OUT from the build folder
# that release_build.sh left in DEBS, and installs it
# as an unprivileged user into a scratch home whose HOME, XDG_DATA_HOME and
# PATH point into it: the MIME type is registered with unbaler's entry as
# its default, the programs run from ~/.local/bin, and each, started by name
# under Xvfb with the system's Qt hidden in a private mount namespace, shows
# its dialog with the bundle's Qt. uninstall.sh leaves the home as it was.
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
chmod 755 "$scratch"
home=$scratch/home unpacked=$scratch/unpacked settings=$scratch/settings
mkdir "$home" "$unpacked" "$settings"
chown "$user:" "$home" "$unpacked" "$settings"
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
as_user tar -C "$unpacked" -xzf "$tarball"
bundle=$unpacked/$(basename "$tarball" .tar.gz)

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
  running=$(pgrep -u "$user" -x "$program") || fail "no $program of $user runs"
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
echo "bundle $(basename "$tarball") ($(du -k "$tarball" | cut -f 1) KiB): installed, run, dialog shown with its own Qt, uninstalled"
