#!/usr/bin/env bash
# Runs the programs on the shipped sample: installs what is missing, builds the
# release preset, takes sample/car.viv apart and checks every member that comes
# out against sample/members.
set -euo pipefail

cd "$(dirname "$0")/.."
repo=$(pwd)
bin="$repo/build/release/bin"
members="$repo/sample/members"

bash scripts/install-deps.sh
bash scripts/build.sh release

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

step() { printf '\n== %s\n' "$*"; }
fail() { echo "demo: FAILED: $*" >&2; exit 1; }

# Takes the archive apart from an unrelated current directory, then checks that
# the members land beside the archive, nothing lands in the current directory,
# and the files equal sample/members one for one.
unbale_and_compare() {
  local archive=$1
  local folder elsewhere name failed=0
  folder=$(dirname "$archive")
  elsewhere=$(mktemp -d "$scratch/cwd.XXXXXX")

  step "unbaler $archive   (current directory: $elsewhere)"
  if ! (cd "$elsewhere" && "$bin/unbaler" "$archive"); then
    echo "demo: unbaler failed" >&2
    return 1
  fi

  if [ -n "$(ls -A "$elsewhere")" ]; then
    echo "demo: files appeared in the current directory:" >&2
    ls -A "$elsewhere" >&2
    failed=1
  fi

  step "files beside the archive"
  ls -l "$folder"

  step "compared with sample/members"
  for path in "$members"/*; do
    name=$(basename "$path")
    if cmp "$path" "$folder/$name"; then
      echo "same  $name"
    else
      failed=1
    fi
  done
  for path in "$folder"/*; do
    name=$(basename "$path")
    if [ "$path" != "$archive" ] && [ ! -e "$members/$name" ]; then
      echo "demo: unexpected file $name" >&2
      failed=1
    fi
  done
  return "$failed"
}

mkdir "$scratch/unbale"
cp sample/car.viv "$scratch/unbale/car.viv"

step "unbaler --list $scratch/unbale/car.viv"
"$bin/unbaler" --list "$scratch/unbale/car.viv" || fail "unbaler --list failed"

unbale_and_compare "$scratch/unbale/car.viv" || fail "sample/car.viv did not come apart into sample/members"

if [ -x "$bin/balesmith" ]; then
  # Build an archive from a copy of the members, then take that apart elsewhere.
  mkdir "$scratch/bale" "$scratch/rebale"
  cp "$members"/* "$scratch/bale/"

  step "balesmith $scratch/bale"
  "$bin/balesmith" "$scratch/bale" || fail "balesmith failed"
  [ -f "$scratch/bale/car.viv" ] || fail "balesmith wrote no car.viv"

  step "unbaler --list on balesmith's car.viv"
  "$bin/unbaler" --list "$scratch/bale/car.viv" || fail "unbaler --list failed"
  if cmp -s "$scratch/bale/car.viv" sample/car.viv; then
    echo "(byte for byte the same as sample/car.viv)"
  fi

  cp "$scratch/bale/car.viv" "$scratch/rebale/car.viv"
  unbale_and_compare "$scratch/rebale/car.viv" || fail "balesmith's car.viv did not come apart into sample/members"
fi

step "demo finished: every member matches"
