# Helpers shared by the desktop tests; sourced, not run.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scratch folder removed on exit; extra clean-up goes into on_exit.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/baletools-desktop.XXXXXX")
on_exit() { :; }
trap 'on_exit; rm -rf "$scratch"' EXIT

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
