# Helpers shared by the Windows desktop tests; sourced, not run. They run
# inside scripts/windows/wine-session.sh, which gives them a display, a Wine
# prefix and a wineserver that keeps every start cheap.
#
# The windows of the programs are worked with winpoke.exe (window messages
# by control id): xdotool cannot type what the X keymap lacks into Wine, and
# its searches can fail on a window that closes meanwhile.

# fail, scratch, on_exit and make_archive.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/lib.sh"

if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: run inside scripts/windows/wine-session.sh (no Wine prefix or display here)"
  exit 77
fi

winpoke=${winpoke:?set winpoke to winpoke.exe before sourcing}

# The ids of the system's controls that the tests work (winuser.h, dlgs.h).
readonly id_ok=1              # IDOK: the open dialog's Open, a box's OK
readonly id_cancel=2          # IDCANCEL
readonly id_file_list=1       # the open dialog's list of files, which shares IDOK
readonly id_read_only=0x0410  # chx1: the read-only check box, as winpoke lists it
readonly id_file_types=0x470  # cmb1: the filter pairs
readonly id_file_name=0x47c   # cmb13: the name box
readonly id_box_text=0xffff   # a message box's text, a control with no id (-1)
drives=()
watcher=""
# Each test may add its own clean-up here; it runs last, after the windows
# it may need are closed.
test_cleanup() { :; }
on_exit() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  # Whatever a failed check left on screen would stand in the next test's way.
  local title letter
  poke top 2>/dev/null | sed -n 's/^#32770 "\(.*\)"$/\1/p' | while read -r title; do
    poke close "$title" >/dev/null 2>&1 || true
  done
  for letter in "${drives[@]}"; do rm -f "$WINEPREFIX/dosdevices/$letter:"; done
  test_cleanup
  wait 2>/dev/null || true
}

# Bounded: a message sent to a window whose program hangs never returns.
# Through a file, not a pipe: a helper process Wine starts from winpoke may
# inherit its output and outlive it.
poke() {
  local output status=0
  output=$(mktemp "$scratch/poke.XXXXXX")
  timeout 60 wine "$winpoke" "$@" >"$output" || status=$?
  tr -d '\r' <"$output"
  rm -f "$output"
  return "$status"
}

# map_drive LETTER FOLDER: FOLDER as drive LETTER: short paths, and no
# probing of the volume behind Z: (which Wine complains of on stderr). The
# tests share one prefix and run side by side: each test, and each fault of
# faults_test.sh, takes a letter no other takes.
map_drive() {
  ln -sfn "$2" "$WINEPREFIX/dosdevices/$1:"
  drives+=("$1")
}

# The dialog opens in the folder an exe of the same name last used, and only
# without one in the current folder: each run starts from the same place.
forget_folders() {
  wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32' /f \
    >/dev/null 2>&1 || true
}

# Programs are launched through Wine, whose first start in a test may take a
# while: a run that never ends is stopped after 120 s.
launcher=wine launch_seconds=120

# until_says EXPECTED COMMAND...: runs COMMAND until it prints EXPECTED
# (a window filling itself in), at most $tries times (50).
until_says() {
  local expected=$1 got=""
  shift
  for _ in $(seq "${tries:-50}"); do
    got=$("$@" 2>&1) || true
    [ "$got" = "$expected" ] && return 0
    sleep 0.1
  done
  fail "'$*' says '$got', not '$expected'"
}

# wait_box TITLE: a dialog of this title is up.
wait_box() {
  poke wait "$1" 40000 || fail "no window '$1' appeared; stderr: $(cat "$scratch/stderr" 2>&1)"
}

# expect_box TITLE TEXT: one box of this title is up, the only dialog on
# screen, and says TEXT.
expect_box() {
  wait_box "$1"
  until_says "#32770 \"$1\"" poke top
  local text
  text=$(poke text "$1" "$id_box_text")
  [ "$text" = "$2" ] || fail "box '$1' says '$text', not '$2'"
}

# xwindow TITLE: the X window of the visible window of this title. Polled:
# a search that meets a window closing under it gives up empty.
xwindow() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no X window '$1'"
  echo "$id"
}

# shot TITLE NAME: the window of this title, as on screen, into NAME.png.
shot() {
  mkdir -p "$shots"
  screen_part "$(xwindow "$1")" "$shots/$2.png" || fail "no screenshot of $2"
}

# Form1 owns the dialog and the boxes and must never show itself: a watcher
# looks for a visible window of that title every 50 ms until the test ends.
watch_form1() {
  : >"$scratch/form1-seen"
  while :; do
    xdotool search --onlyvisible --name '^Form1$' >>"$scratch/form1-seen" 2>/dev/null || true
    sleep 0.05
  done &
  watcher=$!
}
# expect_form1_hidden: Form1 is there now, hidden, and was never seen.
# Asked until so: under load, a winpoke run now and then finds no window of
# that title (about once in a few hundred runs) while it is there.
expect_form1_hidden() {
  until_says "BaleForm1 hidden" poke window Form1
  [ ! -s "$scratch/form1-seen" ] || fail "Form1 became visible"
}

# console_windows: how many console windows are on screen now.
console_windows() {
  local window count=0
  for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    if xprop -id "$window" WM_CLASS 2>/dev/null | grep -q '"conhost.exe"'; then
      count=$((count + 1))
    fi
  done
  echo "$count"
}

# Every name in FOLDER, hidden ones too, on one line.
names() { (cd "$1" && ls -A | tr '\n' ' '); }
expect_names() { [ "$(names "$1")" = "$2" ] || fail "$1 holds '$(names "$1")', not '$2'"; }
expect_file() { [ "$(cat "$1" 2>/dev/null)" = "$2" ] || fail "$1 does not hold '$2'"; }
