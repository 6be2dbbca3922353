#!/usr/bin/env bash
# Runs one command inside a Wine session: a private Xvfb display, a Wine
# prefix kept between runs in CACHE_DIR, and a persistent wineserver so each
# wine start inside the command costs tens of milliseconds instead of seconds.
#
#   wine-session.sh CACHE_DIR COMMAND [ARG...]
#
# Inside COMMAND: DISPLAY, WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES and LC_ALL
# are set. The exit status is COMMAND's. Everything started here is stopped
# on the way out, also on failure or a signal.
#
# One prefix serves one session at a time (a lock file guards it): run
# concurrent sessions with different CACHE_DIRs.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 CACHE_DIR COMMAND [ARG...]" >&2
  exit 2
fi
cache=$(mkdir -p "$1" && cd "$1" && pwd)
shift

export WINEPREFIX="$cache/prefix"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko in this prefix: skip the download prompts for them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine derives the Unix-side code page from the locale: without a UTF-8
# locale, non-ASCII arguments and paths arrive garbled.
export LC_ALL=C.UTF-8

exec 9>"$cache/session.lock"
flock 9

xvfb_pid=
xvfb_log=$(mktemp)
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  # -k ends the wineserver of this prefix and every Wine process in it.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -f "$xvfb_log"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display itself and reports it once it accepts clients.
display_file=$(mktemp)
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp 8>"$display_file" \
  >"$xvfb_log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $display_file ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$xvfb_log" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
rm -f "$display_file"
[[ $DISPLAY != ":" ]] || { echo "Xvfb did not report a display" >&2; exit 1; }

# Bump when the prefix set-up below changes: older cached prefixes are redone.
prefix_version=2
if [[ $(cat "$cache/prefix.version" 2>/dev/null) != "$prefix_version" ]]; then
  rm -rf "$WINEPREFIX" "$cache/prefix.version"
  {
    # The 32-bit half is absent (no wine32): its rundll32 complaint is noise.
    wineboot -i
    # Without a window manager every managed window Wine unmaps (a closing
    # dialog, a message box) waits 2 s for a WM that never answers.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    wineserver -w
  } >"$cache/wineboot.log" 2>&1 || { cat "$cache/wineboot.log" >&2; exit 1; }
  echo "$prefix_version" >"$cache/prefix.version"
fi

wineserver -p
# wineserver -p returns before the socket is ready; a trivial call waits.
wine cmd /c exit 0 >/dev/null 2>&1 </dev/null

set +e
"$@"
status=$?
set -e
exit "$status"
