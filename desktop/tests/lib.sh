# Helpers shared by the desktop tests; sourced, not run.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A command that ends a test through set -e, rather than through fail, is
# named with its line: without it such a test fails saying nothing. Only
# the test's own process speaks; a command substitution's failure is the
# caller's to judge.
set -E
trap 'ended_by_error $? "${BASH_SOURCE[0]}:$LINENO" "$BASH_COMMAND"' ERR
ended_by_error() {
  [ "$BASHPID" != "$$" ] || echo "FAIL: exit status $1 at $2: $3" >&2
}

# A scratch folder removed on exit; extra clean-up goes into on_exit.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/baletools-desktop.XXXXXX")
on_exit() { :; }
trap 'on_exit; rm -rf "$scratch"' EXIT

# launch FOLDER COMMAND...: starts COMMAND from FOLDER, as a menu or file
# manager would, through $launcher when set (wine for the Windows programs);
# a run that never ends is stopped after $launch_seconds (60).
pid=""
launch() {
  local folder=$1
  shift
  (cd "$folder" && exec timeout "${launch_seconds:-60}" ${launcher:+"$launcher"} "$@") \
    >"$scratch/stdout" 2>"$scratch/stderr" &
  pid=$!
}

# finish STATUS: the launched run ends with this exit status.
finish() {
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -ne 124 ] || fail "the run did not end; stderr: $(cat "$scratch/stderr")"
  [ "$status" -eq "$1" ] || fail "exit status $status, not $1; stderr: $(cat "$scratch/stderr")"
}

# screen_part WINDOW FILE: the part of the screen where X window WINDOW
# lies, into FILE; a popup over the window shows too.
screen_part() {
  local key value x="" y="" width="" height=""
  while IFS='=' read -r key value; do
    case $key in
      X) x=$value ;;
      Y) y=$value ;;
      WIDTH) width=$value ;;
      HEIGHT) height=$value ;;
    esac
  done < <(xdotool getwindowgeometry --shell "$1")
  import -window root -crop "${width}x$height+$x+$y" +repage "$2"
}

# The 4-byte value field: a 0 byte, then the value in 24 bits, big-endian.
value_field() {
  local v=$1
  printf "\\$(printf %03o $(((v >> 24) & 255)))\\$(printf %03o $(((v >> 16) & 255)))"
  printf "\\$(printf %03o $(((v >> 8) & 255)))\\$(printf %03o $((v & 255)))"
}

# write_archive FILE MEMBERS: an archive of the members MEMBERS, a Python
# expression of (name, bytes) pairs, for more members than make_archive
# writes in good time.
write_archive() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
members = list(eval("(" + sys.argv[2] + ")"))
field = lambda value: struct.pack(">I", value)
header = 16 + sum(len(name.encode()) + 9 for name, _ in members)
offset, entries = header, b""
for name, data in members:
    entries += field(offset) + field(len(data)) + name.encode() + b"\0"
    offset += len(data)
with open(sys.argv[1], "wb") as out:
    out.write(b"BIGF" + field(offset) + field(len(members)) + field(header) + entries)
    out.write(b"".join(data for _, data in members))
PY
}

# make_archive FILE NAME DATA [NAME DATA]...: a well-formed archive of these
# members, written field by field here rather than by the programs.
make_archive() {
  local LC_ALL=C file=$1 i offset header=16 body=0
  shift
  local -a names=() datas=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    datas+=("$2")
    shift 2
  done
  for i in "${!names[@]}"; do
    header=$((header + ${#names[i]} + 9))
    body=$((body + ${#datas[i]}))
  done
  {
    printf BIGF
    value_field $((header + body))
    value_field ${#names[@]}
    value_field $header
    offset=$header
    for i in "${!names[@]}"; do
      value_field $offset
      value_field ${#datas[i]}
      printf '%s\0' "${names[i]}"
      offset=$((offset + ${#datas[i]}))
    done
    for i in "${!names[@]}"; do
      printf '%s' "${datas[i]}"
    done
  } >"$file"
}

# start_xvfb: a private X server for the rest of the test, with the user's
# settings kept in scratch (the dialog keeps its history there). Xvfb picks
# a free display and writes its number to the pipe. Without -noreset it
# restarts whenever its last client leaves, between two runs, and refuses
# whoever connects meanwhile. stop_xvfb belongs in on_exit.
xvfb=""
start_xvfb() {
  mkfifo "$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/displayfd" \
    >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  local display
  read -r -t 15 display <"$scratch/displayfd" || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
  export DISPLAY=:$display
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
  export XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

stop_xvfb() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}

# window TITLE: waits for a visible window of exactly this title, focuses it
# and answers its id. A search can fail on a window that goes away under it
# (the last run's): it is tried again.
window() {
  local id="" deadline=$((SECONDS + 30))
  while [ -z "$id" ] && [ "$SECONDS" -lt "$deadline" ]; do
    id=$(timeout 5 xdotool search --sync --onlyvisible --name "^$1\$" 2>>"$scratch/xdotool.log" \
      | head -n 1) || true
    [ -n "$id" ] || sleep 0.1
  done
  [ -n "$id" ] || fail "no window '$1' appeared; stderr: $(cat "$scratch/stderr" "$scratch/xdotool.log")"
  timeout 10 xdotool windowfocus --sync "$id" || fail "window '$1' did not take the focus"
  echo "$id"
}

# round_trip BINDIR SAMPLE: the programs in BINDIR report VERSION (when set),
# take the archive SAMPLE apart in a scratch folder and build the same bytes
# again from its members, started from elsewhere.
round_trip() {
  local bindir=$1 sample=$2 work
  work=$(mktemp -d "$scratch/round-trip.XXXXXX")
  for program in unbaler balesmith; do
    [ -z "${VERSION:-}" ] || [ "$("$bindir/$program" --version)" = "$program $VERSION" ] \
      || fail "$bindir/$program does not report version $VERSION"
  done
  cp "$sample" "$work/car.viv"
  (cd / && "$bindir/unbaler" "$work/car.viv") || fail "$bindir/unbaler failed on the sample"
  rm "$work/car.viv"
  (cd / && "$bindir/balesmith" "$work") || fail "$bindir/balesmith failed on the sample's members"
  cmp -s "$work/car.viv" "$sample" \
    || fail "$bindir/balesmith did not build the sample again byte for byte"
}
