#!/usr/bin/env bash
# installer_test.sh BUILD WINPOKE VERSION SHOTS
# Makes the installer and the portable zip with cpack from BUILD, then in a
# Wine prefix of its own: a silent install over another program's .viv
# association, what it put in the file system, the Start menu and the
# registry, archives opened through the .viv association as Explorer opens
# them, and a silent uninstall that leaves no file and no registry value
# behind and gives .viv back to the other program. Then the same with no
# association before, and with one that another program took over after
# the install. Then an install and an uninstall run by hand, page by page,
# with screenshots. The zip is unpacked and run as it is.
set -euo pipefail
build=$(cd "$1" && pwd) winpoke=$(realpath "$2") version=$3 shots=$4
source "$(dirname "$0")/lib.sh"

"${CPACK:-cpack}" -G "NSIS;ZIP" --config "$build/CPackConfig.cmake" -B "$scratch/packages" \
  >"$scratch/cpack.log" 2>&1 || fail "cpack failed: $(cat "$scratch/cpack.log")"
setup=$scratch/packages/baletools-$version-win64.exe
zip=$scratch/packages/baletools-$version-win64.zip
for package in "$setup" "$zip"; do
  [ -f "$package" ] || fail "cpack made no $(basename "$package"): $(ls "$scratch/packages")"
done
make_archive "$scratch/car.viv" carp.txt "made-up text" car.fce "made-up shape"
make_archive "$scratch/refused.viv" carp.txt "made-up text" '..\x' "outside"
listing="      49       12 carp.txt
      61       13 car.fce"

# The zip: the two programs, the README and the licence under one folder,
# runnable from wherever it is unpacked.
top=baletools-$version-win64
[ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = \
  "$top/ $top/LICENSE.txt $top/README.txt $top/bin/ $top/bin/balesmith.exe $top/bin/unbaler.exe " ] \
  || fail "the zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
unzip -q "$zip" -d "$scratch/portable"
[ "$(wine "$scratch/portable/$top/bin/unbaler.exe" --list "$(winepath -w "$scratch/car.viv")" \
  | tr -d '\r')" = "$listing" ] || fail "the zip's unbaler.exe does not list car.viv"
[ "$(wine "$scratch/portable/$top/bin/balesmith.exe" --version | tr -d '\r')" = \
  "balesmith $version" ] || fail "the zip's balesmith.exe does not answer --version"

# A prefix of this test's own, so that whatever happens the session's stays
# as it was: an overlay over it costs nothing to make. Where no overlay can
# be mounted, a new prefix is made (about 20 s).
session_prefix=$WINEPREFIX
prefix=$scratch/prefix
mkdir -p "$prefix" "$scratch/upper" "$scratch/work"
overlay=no
if mount -t overlay overlay \
  -o "lowerdir=$session_prefix,upperdir=$scratch/upper,workdir=$scratch/work" "$prefix" 2>/dev/null
then
  overlay=yes
fi
export WINEPREFIX=$prefix
# Wine would turn Start-menu entries and associations into desktop files of
# the Linux user's.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
# A second prefix's desktop on the same display makes the session's own
# desktop process leave. The next program of the session would start it
# again, holding that program's output open for good (CTest would wait on
# it): start it here, with nothing open.
test_cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ "$overlay" = no ] || umount "$prefix"
  WINEPREFIX=$session_prefix wine cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
}
if [ "$overlay" = no ]; then
  echo "no overlay mount here: making a new Wine prefix"
  { wineboot -i && wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f; } \
    >"$scratch/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$scratch/wineboot.log")"
fi
wineserver -p
wine cmd /c exit 0 >/dev/null 2>&1

# Everything a program could leave: the files of drive C: but the system's
# own folder and temporaries, and every key and value under Software but
# Wine's own settings.
c=$prefix/drive_c
files() {
  (cd "$c" && find . \( -path ./windows -o -path './users/*/Temp' \
    -o -path './users/*/AppData/Local/Temp' \) -prune -o -print) | sort
}
registry() {
  local root
  for root in 'HKLM\Software' 'HKCU\Software'; do
    wine reg export "$root" "$scratch/export.reg" /y >/dev/null 2>&1 || fail "reg export $root"
    iconv -f UTF-16 -t UTF-8 "$scratch/export.reg" | tr -d '\r' \
      | awk '/^\[/ { skip = index($0, "[HKEY_CURRENT_USER\\Software\\Wine\\") == 1 } !skip'
  done
}
# query KEY [VALUE]: the data of a value (the default one without VALUE).
query() {
  local key=$1
  shift
  { wine reg query "$key" "${@:-/ve}" 2>/dev/null || true; } | tr -d '\r' \
    | sed -n 's/^ .*REG_SZ *//p'
}
# expect_value KEY VALUE|"" DATA
expect_value() {
  local got
  if [ -n "$2" ]; then got=$(query "$1" /v "$2"); else got=$(query "$1"); fi
  [ "$got" = "$3" ] || fail "$1 $2 holds '$got', not '$3'"
}
# has_value KEY VALUE: whether KEY holds VALUE, whatever its data.
has_value() { wine reg query "$1" /v "$2" >/dev/null 2>&1; }
installed='C:\Program Files\baletools'
command="\"$installed\\bin\\unbaler.exe\" --desktop \"%1\""
folder_command="\"$installed\\bin\\unbaler.exe\" --desktop --into-folder \"%1\""
classes='HKLM\Software\Classes'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\baletools'
menu='ProgramData/Microsoft/Windows/Start Menu/Programs/baletools'

# expect_installed WHICH: the files an install adds, and no others.
expect_installed() {
  local added
  added=$(comm -13 "$scratch/files.before" <(files) | tr '\n' '|')
  [ "$added" = "./Program Files/baletools|./Program Files/baletools/LICENSE.txt|\
./Program Files/baletools/README.txt|\
./Program Files/baletools/Uninstall.exe|./Program Files/baletools/bin|\
./Program Files/baletools/bin/balesmith.exe|./Program Files/baletools/bin/unbaler.exe|\
./$menu|./$menu/Balesmith.lnk|./$menu/Unbaler.lnk|./$menu/Uninstall.lnk|" ] \
    || fail "$1 added: $added"
}

# Another program had .viv before: its type, with its own verb.
wine reg add "$classes\\.viv" /ve /d other.viv /f >/dev/null 2>&1
wine reg add "$classes\\other.viv\\shell\\open\\command" /ve /d '"C:\Other\other.exe" "%1"' /f \
  >/dev/null 2>&1
files >"$scratch/files.before"
registry >"$scratch/registry.before"

# A second install goes over the first, taking it out before (and with it
# a value only that uninstaller would remove): the same files either way.
for round in first second; do
  [ "$round" = first ] || wine reg add "$uninstall" /v Leftover /d 1 /f >/dev/null 2>&1
  wine "$setup" /S || fail "the $round silent install failed"
  expect_installed "the $round install"
done
[ -z "$(query "$uninstall" /v Leftover)" ] || fail "the second install left the first in place"
for program in unbaler balesmith; do
  grep -aqF "$installed\\bin\\$program.exe" "$c/$menu/${program^}.lnk" \
    || fail "the Start-menu entry ${program^} does not start $program.exe"
  [ "$(wine "$installed\\bin\\$program.exe" --version | tr -d '\r')" = "$program $version" ] \
    || fail "the installed $program.exe does not answer --version"
done

expect_value 'HKCR\.viv' "" baletools.viv
has_value "$classes\\.viv\\OpenWithProgids" baletools.viv || fail "not under .viv\\OpenWithProgids"
expect_value "$classes\\baletools.viv\\DefaultIcon" "" "$installed\\bin\\unbaler.exe,0"
expect_value "$classes\\baletools.viv\\shell" "" open
expect_value "$classes\\baletools.viv\\shell\\open" "" Open
expect_value "$classes\\baletools.viv\\shell\\open\\command" "" "$command"
expect_value "$classes\\baletools.viv\\shell\\extract" "" "Extract here"
expect_value "$classes\\baletools.viv\\shell\\extract\\command" "" "$command"
expect_value "$classes\\baletools.viv\\shell\\extractfolder" "" "Extract into a folder"
expect_value "$classes\\baletools.viv\\shell\\extractfolder\\command" "" "$folder_command"
expect_value "$uninstall" DisplayName baletools
expect_value "$uninstall" DisplayVersion "$version"
expect_value "$uninstall" UninstallString "\"$installed\\Uninstall.exe\""
expect_value "$uninstall" DisplayIcon "$installed\\bin\\unbaler.exe"

# Both verbs on an archive, as Explorer runs them: it comes apart beside
# itself, with no window at all.
map_drive v "$scratch"
for verb in open extract; do
  mkdir "$scratch/$verb"
  cp "$scratch/car.viv" "$scratch/$verb/"
  status=0
  poke shell "$verb" "V:\\$verb\\car.viv" || status=$?
  [ "$status" -eq 0 ] || fail "'$verb' on car.viv: status $status"
  expect_names "$scratch/$verb" "car.fce car.viv carp.txt "
  expect_file "$scratch/$verb/car.fce" "made-up shape"
done
# The third: into a folder named after the archive, beside it.
mkdir "$scratch/extractfolder"
cp "$scratch/car.viv" "$scratch/extractfolder/"
status=0
poke shell extractfolder 'V:\extractfolder\car.viv' || status=$?
[ "$status" -eq 0 ] || fail "'extractfolder' on car.viv: status $status"
expect_names "$scratch/extractfolder" "car car.viv "
expect_file "$scratch/extractfolder/car/car.fce" "made-up shape"
[ -z "$(poke top)" ] || fail "a window is left: $(poke top)"

# A refused member through the association: no console shows, and the
# failure comes in a box.
launch "$scratch" "$winpoke" shell open 'V:\refused.viv'
expect_box Unbaler 'Error # 52 : Bad file name or number: ..\x'
consoles=0
for _ in $(seq 10); do
  consoles=$((consoles + $(console_windows)))
  sleep 0.05
done
[ "$consoles" -eq 0 ] || fail "a console window showed in $consoles of 10 samples"
shot Unbaler unbaler-association-box
poke answer Unbaler
finish 1
[ ! -e "$scratch/x" ] || fail "a member was written outside the archive's folder"

file_leftovers() { comm -3 "$scratch/files.before" <(files); }
leftovers() {
  file_leftovers
  diff "$scratch/registry.before" <(registry) || true
}
# The uninstaller copies itself away and returns at once; the copy works on,
# removing the Start-menu folder among the last things.
remove_installed() {
  wine "$installed\\Uninstall.exe" /S || fail "the silent uninstall failed"
  until_says "" file_leftovers
}
remove_installed
tries=5 until_says "" leftovers
expect_value 'HKCR\.viv' "" other.viv

# No association before: none after.
wine reg delete "$classes\\.viv" /f >/dev/null 2>&1
wine reg delete "$classes\\other.viv" /f >/dev/null 2>&1
registry >"$scratch/registry.before"
wine "$setup" /S || fail "the install with no association before failed"
expect_value 'HKCR\.viv' "" baletools.viv
remove_installed
tries=5 until_says "" leftovers
[ -z "$(query 'HKCR\.viv')" ] || fail ".viv is still associated"

# Taken over since the install: .viv stays with the program that took it,
# and nothing of ours is left under it.
wine "$setup" /S || fail "the install before a takeover failed"
wine reg add "$classes\\.viv" /ve /d third.viv /f >/dev/null 2>&1
remove_installed
expect_value 'HKCR\.viv' "" third.viv
! wine reg query "$classes\\.viv\\OpenWithProgids" >/dev/null 2>&1 || fail "OpenWithProgids is left"
wine reg delete "$classes\\.viv" /f >/dev/null 2>&1
tries=5 until_says "" leftovers

# Run as a user would, not silently. The installer and the uninstaller
# wear the programs' icon; each page has the project's name and version at
# its foot (where the packager's tool names itself by default), no stock
# header picture, and art of the project's own: the folder's page first,
# with no Back, then the install, then the end, which offers the README.
readonly id_next=0x0001 id_back=0x0003 id_branding=0x0404 id_header_image=0x0416 id_folder=0x03fb \
  id_page_title=0x040d id_end_title=0x04b1 id_readme=0x04b3
branding="baletools $version"
# The icon's images in a Windows program's resources, one checksum a line.
icon_images() {
  local icons
  icons=$(mktemp -d "$scratch/icon.XXXXXX")
  if [[ $1 == *.ico ]]; then cp "$1" "$icons/group.ico"; else wrestool -x -t 14 "$1" >"$icons/group.ico"; fi
  icotool -x -o "$icons" "$icons/group.ico" && (cd "$icons" && rm group.ico && md5sum -- * | sort)
}
expect_own_icon() {
  [ "$(icon_images "$1")" = "$(icon_images "$build/unbaler/unbaler.ico")" ] \
    || fail "$(basename "$1") does not wear unbaler's icon"
}
# pixels FILE COLOUR: how many pixels of a screenshot are exactly COLOUR.
pixels() {
  convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info:
}
# expect_face TITLE SHOT: the window's foot says the project's name, it
# has no header picture, and it is kept as SHOT.
expect_face() {
  local foot
  foot=$(poke text "$1" "$id_branding")
  [ "$foot" = "$branding" ] || fail "'$1' says '$foot' at its foot, not '$branding'"
  ! poke list "$1" | grep -q "^$id_header_image " || fail "'$1' has a header picture"
  shot "$1" "$2"
}
expect_own_icon "$setup"
setup_title="baletools Setup " uninstall_title="baletools Uninstall "
launch "$scratch" "$setup"
wait_box "$setup_title"
until_says "C:\Program Files\baletools" poke text "$setup_title" "$id_folder"
expect_face "$setup_title" installer-folder
poke list "$setup_title" | grep -q "^$id_back Button .*(hidden)\$" || fail "the first page has Back"
[ "$(poke text "$setup_title" "$id_next")" = "&Install" ] || fail "the folder's page does not install"
# The header shows the installer's icon: the green of unbaler's arrow.
[ "$(pixels "$shots/installer-folder.png" '#2e8b3a')" -gt 20 ] \
  || fail "the folder's page shows no icon of the project's"
poke press "$setup_title" "$id_next"
until_says "Completing baletools Setup" poke text "$setup_title" "$id_end_title"
[ "$(poke text "$setup_title" "$id_readme")" = "Show the README" ] || fail "no README offered"
expect_face "$setup_title" installer-finish
# The side art is the project's own, drawn on its own ground colour.
[ "$(pixels "$shots/installer-finish.png" '#f4ecd8')" -gt 20000 ] \
  || fail "the last page's art is not the project's"
poke press "$setup_title" "$id_next"
finish 0
[ -z "$(poke top)" ] || fail "a window is left after Finish: $(poke top)"
expect_installed "the install run by hand"
expect_own_icon "$c/Program Files/baletools/Uninstall.exe"

# The uninstaller starts a copy of itself and returns at once.
wine "$installed\Uninstall.exe" || fail "the uninstaller did not start"
wait_box "$uninstall_title"
expect_face "$uninstall_title" uninstaller-confirm
poke press "$uninstall_title" "$id_next"
until_says "Uninstallation Complete" poke text "$uninstall_title" "$id_page_title"
expect_face "$uninstall_title" uninstaller-done
poke press "$uninstall_title" "$id_next"
until_says "" file_leftovers
tries=5 until_says "" leftovers

echo "installer, association, uninstaller and zip behaved; screenshots in $shots"
