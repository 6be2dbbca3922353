#!/usr/bin/env bash
# install_xdg_test.sh BUILD BINDIR DATADIR MANDIR MODULEDIR MIMETYPE SHOTS
# Installs the build into a scratch DESTDIR and uses its data folder as a
# user's XDG_DATA_HOME: the MIME type must recognise archives by name and by
# content, and unbaler's entry must be what opens them. The folders are the
# full ones the build was configured with.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build=$1 bindir=$2 datadir=$3 mandir=$4 moduledir=$5 mime_type=$6 shots=$7
for tool in update-mime-database update-desktop-database desktop-file-validate xdg-mime \
    mimetype rsvg-convert appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"

root=$scratch/root
DESTDIR=$root "${CMAKE:-cmake}" --install "$build" >"$scratch/install.log" \
  || { cat "$scratch/install.log"; fail "cmake --install failed"; }
# The manifest names each file without DESTDIR; each must be under it.
while read -r installed; do
  [ -e "$root$installed" ] || fail "not installed under DESTDIR: $installed"
done <"$build/install_manifest.txt"

for program in unbaler balesmith; do
  [ -x "$root$bindir/$program" ] || fail "not installed: $bindir/$program"
done
[ -f "$root$moduledir/baletools-qtframe.so" ] || fail "the dialog module is not in $moduledir"
for page in unbaler balesmith; do
  gzip -t "$root$mandir/man1/$page.1.gz" || fail "no readable man page $page.1.gz"
done

data=$root$datadir
export XDG_DATA_HOME=$data XDG_CONFIG_HOME=$scratch/config XDG_DATA_DIRS=/usr/share
mkdir -p "$XDG_CONFIG_HOME"
# No desktop session: xdg-mime answers from the shared-mime-info database and
# the desktop entries alone, as any desktop would start from.
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
  GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID

complaints=$(update-mime-database "$data/mime" 2>&1)
[ -z "$complaints" ] || fail "update-mime-database: $complaints"
update-desktop-database "$data/applications"

for entry in "$data"/applications/*.desktop; do
  complaints=$(desktop-file-validate "$entry" 2>&1) || true
  [ -z "$complaints" ] || fail "desktop-file-validate: $complaints"
  for key in Exec TryExec; do
    command=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$entry")
    [ -x "$root$bindir/$command" ] || fail "$(basename "$entry"): $key names $command, not installed"
  done
  icon=$(sed -n 's/^Icon=//p' "$entry")
  svg=$data/icons/hicolor/scalable/apps/$icon.svg
  [ -f "$svg" ] || fail "$(basename "$entry"): no icon $icon in hicolor"
  rsvg-convert -w 64 -h 64 "$svg" -o "$shots/icon-$icon.png" || fail "$svg does not render"
done

# Dolphin's service menu: each action starts an installed program with
# options that program takes.
menu=$data/kio/servicemenus/unbaler.desktop
[ -f "$menu" ] || fail "no Dolphin service menu at $menu"
actions=$(sed -n 's/^Actions=//p' "$menu" | tr ';' ' ')
[ "$(wc -w <<<"$actions")" -eq 2 ] || fail "the service menu's actions: $actions"
for action in $actions; do
  exec_line=$(sed -n "/^\[Desktop Action $action\]/,/^\[/s/^Exec=//p" "$menu")
  [ -n "$exec_line" ] || fail "the service menu's $action has no Exec"
done
for file in "$data"/applications/*.desktop "$menu"; do
  while read -r program words; do
    [ -x "$root$bindir/$program" ] || fail "$(basename "$file") runs $program, not installed"
    for word in $words; do
      [[ $word == -* ]] || continue
      "$root$bindir/$program" --help | grep -qE -- "(^|[ ,])${word%%=*}([ =,]|\$)" \
        || fail "$(basename "$file") runs $program $word, which $program --help does not list"
    done
  done < <(sed -n 's/^Exec=//p' "$file")
done

# Software centres: each program's metadata is valid, names its entry and,
# for unbaler, the archives' type; the id is the file's name.
metainfos=("$data"/metainfo/*.metainfo.xml)
[ ${#metainfos[@]} -eq 2 ] || fail "metainfo files: ${metainfos[*]}"
for metainfo in "${metainfos[@]}"; do
  # Not even a pedantic remark.
  complaints=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) \
    && ! grep -q '^[A-Z]: ' <<<"$complaints" || fail "appstreamcli validate: $complaints"
  id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
  [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$(basename "$metainfo") holds $id"
  entry=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ -f "$data/applications/$entry" ] || fail "$id launches $entry, which is not installed"
  types=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1;|p' "$metainfo" | tr -d '\n')
  [ "$types" = "$(sed -n 's/^MimeType=//p' "$data/applications/$entry")" ] \
    || fail "$id provides the types '$types', unlike its entry $entry"
done

# Only unbaler opens archives, beside them or into a folder of their
# own; balesmith starts from a folder. The first stays the default.
handlers=$(sed -n "s|^$mime_type=||p" "$data/applications/mimeinfo.cache")
[ "$handlers" = "unbaler.desktop;unbaler_into_folder.desktop;" ] \
  || fail "handlers of $mime_type: '$handlers'"
default=$(xdg-mime query default "$mime_type")
[ "$default" = unbaler.desktop ] || fail "xdg-mime query default $mime_type: '$default'"

make_archive "$scratch/archive" carp.txt "made-up text"
samples=(
  # name          content         expected type
  "car.viv        archive         $mime_type"
  "SHOUT.VIV      archive         $mime_type"
  "no-extension   archive         $mime_type"
  "notes.txt      text            text/plain"
)
for sample in "${samples[@]}"; do
  read -r name content expected <<<"$sample"
  if [ "$content" = archive ]; then
    cp "$scratch/archive" "$scratch/$name"
  else
    echo "plain words" >"$scratch/$name"
  fi
  answer=$(xdg-mime query filetype "$scratch/$name")
  [ "$answer" = "$expected" ] || fail "xdg-mime query filetype $name: '$answer', not $expected"
done
echo "installed, $mime_type known by name and content, opened with unbaler.desktop"
