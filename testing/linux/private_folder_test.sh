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
for folder in "$source" "$build"; do
  [ -e "$folder/." ] || { echo "FAIL: root lost $folder" >&2; exit 1; }
  if setpriv --reuid=65534 --regid=65534 --clear-groups test -e "$folder/."; then
    echo "FAIL: another user still enters $folder" >&2
    exit 1
  fi
done

# Each program from its own folder, as ctest starts it, all at once.
logs=$work/logs
mkdir "$logs"
programs=("$@") pids=()
for program in "${programs[@]}"; do
  (cd "$(dirname "$program")" && exec "$program" --gtest_brief=1) \
    >"$logs/$(basename "$program")" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  name=$(basename "${programs[i]}")
  wait "${pids[i]}" && continue
  failed=1
  echo "FAIL: $name, in a private folder:" >&2
  cat "$logs/$name" >&2
done
[ "$failed" -eq 0 ] || exit 1
echo "${#programs[@]} test programs pass with $source and $build private to root"
