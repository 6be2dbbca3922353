#!/usr/bin/env bash
# private_folder_test.sh SOURCE BUILD PROGRAM...
# A clone may lie in a folder only its owner may enter (one of mktemp -d's,
# a home of mode 0700 or 0750), where the users a test makes reach nothing
# of the sources or the build. In a mount namespace of its own, SOURCE and
# BUILD each become such a folder, at its own path and with all it holds,
# and every case of each GoogleTest PROGRAM runs there.
set -euo pipefail

[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to make users and mounts"; exit 77; }
if [ "${1:-}" != --inside ]; then
  # Only mounts go into the work folder, so rmdir takes it away: never a
  # recursive removal, which would reach the sources through them.
  work=$(mktemp -d "${TMPDIR:-/tmp}/baletools-private.XXXXXX")
  status=0
  unshare --mount --propagation private bash "$0" --inside "$work" "$@" || status=$?
  rmdir "$work"
  exit "$status"
fi
work=$2 source=$3 build=$4
shift 4
mount -t tmpfs -o mode=0700 tmpfs "$work"

# private DIR: DIR becomes a tmpfs that only root may enter, holding DIR's
# own files and folders, bound in place.
holds=0
private() {
  local dir=$1 hold entry name
  holds=$((holds + 1))
  hold=$work/hold$holds
  mkdir "$hold"
  mount --rbind "$dir" "$hold"
  mount -t tmpfs -o mode=0700 tmpfs "$dir"
  shopt -s nullglob dotglob
  for entry in "$hold"/*; do
    name=${entry##*/}
    if [ -L "$entry" ]; then
      cp -P "$entry" "$dir/$name"
      continue
    elif [ -d "$entry" ]; then
      mkdir "$dir/$name"
    else
      touch "$dir/$name"
    fi
    mount --rbind "$entry" "$dir/$name"
  done
  shopt -u nullglob dotglob
}
private "$source"
case $build/ in
  "$source"/*) ;;
  *) private "$build" ;;
esac
as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
as_other test -e /tmp/. || { echo "FAIL: no other user can look at /tmp" >&2; exit 1; }
for folder in "$source" "$build"; do
  [ -e "$folder/." ] || { echo "FAIL: root lost $folder" >&2; exit 1; }
  if as_other test -e "$folder/."; then
    echo "FAIL: another user still enters $folder" >&2
    exit 1
  fi
done

# Each program from its own folder, as ctest starts it, one at a time. A
# case that needs what a private folder hides fails every time; one that
# failed is run again, so that only a case failing twice fails this test,
# not one of the timing-bound cases of a busy machine (the suite's own run
# of them shows those).
logs=$work/logs
mkdir "$logs"
failed=0
for program in "$@"; do
  log=$logs/$(basename "$program")
  (cd "$(dirname "$program")" && exec "$program" --gtest_brief=1) >"$log" 2>&1 && continue
  # A program that did not finish (a crash) is not given a second go.
  cases=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | { grep -v '^[0-9]' || true; } \
    | sort -u | paste -sd :)
  if [ -n "$cases" ] && grep -q '^\[==========\] .* ran[.]' "$log" \
    && (cd "$(dirname "$program")" && exec "$program" --gtest_brief=1 --gtest_filter="$cases") \
      >"$log.again" 2>&1; then
    echo "$(basename "$program"): passed when run again: $cases"
    continue
  fi
  failed=1
  echo "FAIL: $(basename "$program"), in a private folder:" >&2
  cat "$log" >&2
done
[ "$failed" -eq 0 ] || exit 1
echo "$# test programs pass with $source and $build private to root"
