#!/usr/bin/env bash
# portal_test.sh BINDIR SHOTS
# The dialog as the desktop's own chooser: on a real X server, in a session
# bus of the test's own, Qt asks the XDG desktop portal for the file, and
# the real xdg-desktop-portal shows its GTK back end's chooser. A person
# types the archive's path into it; unbaler takes that archive apart beside
# itself, with the flag effects of its own dialog (the folder entered, an
# existing file only). A screenshot of the chooser goes into SHOTS.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bin=$(cd "$1" && pwd) shots=$2
for tool in Xvfb xdotool import dbus-daemon /usr/libexec/xdg-desktop-portal \
    /usr/libexec/xdg-desktop-portal-gtk; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"

bus_pid=""
on_exit() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
  stop_xvfb
}
start_xvfb
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The portal serves the desktop it is told of; its GTK back end is GNOME's.
# The bus starts both on the first call, with this environment.
export XDG_CURRENT_DESKTOP=GNOME GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
{
  read -r DBUS_SESSION_BUS_ADDRESS
  read -r bus_pid
} < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS

start=$scratch/start picked=$scratch/picked
mkdir "$start" "$picked"
make_archive "$picked/car.viv" carp.txt "made-up text" car.fce "made-up shape"
echo "not an archive" >"$picked/notes.txt"

launch "$start" env QT_QPA_PLATFORMTHEME=xdgdesktopportal "$bin/unbaler"
# The chooser is the back end's window, not one of unbaler's.
chooser=""
for _ in $(seq 150); do
  chooser=$(xdotool search --onlyvisible --class xdg-desktop-portal-gtk 2>/dev/null | head -n 1) \
    || true
  [ -z "$chooser" ] || break
  kill -0 "$pid" 2>/dev/null || fail "unbaler ended before a chooser showed: $(cat "$scratch/stderr")"
  sleep 0.1
done
[ -n "$chooser" ] || fail "no chooser of the portal showed; stderr: $(cat "$scratch/stderr")"
xdotool windowfocus --sync "$chooser" || fail "the chooser did not take the focus"
sleep 1 # it lists the folder it opens on
xdotool key ctrl+l
xdotool type --delay 10 "$picked/"
sleep 1
screen_part "$chooser" "$shots/unbaler-portal-chooser.png" || fail "no screenshot of the chooser"
xdotool type --delay 10 "car.viv"
xdotool key Return
finish 0
[ "$(cat "$picked/car.fce")" = "made-up shape" ] || fail "car.viv was not taken apart beside itself"
[ "$(cat "$picked/carp.txt")" = "made-up text" ] || fail "carp.txt is not as in car.viv"
[ -z "$(ls -A "$start")" ] || fail "unbaler wrote into the folder it was started from"
echo "the portal's chooser answered unbaler; screenshot in $shots"
