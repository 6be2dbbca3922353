# Helpers shared by the desktop tests; sourced, not run.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scratch folder removed on exit; extra clean-up goes into on_exit.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/baletools-desktop.XXXXXX")
on_exit() { :; }
trap 'on_exit; rm -rf "$scratch"' EXIT

# launch FOLDER COMMAND...: starts COMMAND from FOLDER, as a menu or file
# manager would, through $launcher when set (wine for the Windows programs);
# a run that never ends is stopped after $launch_seconds (30).
pid=""
launch() {
  local folder=$1
  shift
  (cd "$folder" && exec timeout "${launch_seconds:-30}" ${launcher:+"$launcher"} "$@") \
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
