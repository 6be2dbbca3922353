#!/usr/bin/env bash
# Makes the release's source tarball, OUTDIR/baletools-VERSION.tar.gz, with
# git archive: the files of the last commit under baletools-VERSION/, the
# version being project()'s. With --work-tree, the files as they are in the
# work tree instead (changed and new ones too, ignored ones not), for tests.
#   bash scripts/release-tarball.sh [--work-tree] OUTDIR
set -euo pipefail

what=HEAD
if [ "${1:-}" = --work-tree ]; then
  what=work-tree
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: bash scripts/release-tarball.sh [--work-tree] OUTDIR" >&2
  exit 2
fi
out=$1
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(baletools VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || { echo "release-tarball: no version in CMakeLists.txt" >&2; exit 1; }

if [ "$what" = work-tree ]; then
  # A scratch index takes the work tree as it is, without touching the real one.
  index=$(mktemp)
  trap 'rm -f "$index"' EXIT
  export GIT_INDEX_FILE=$index
  git -C "$source" read-tree HEAD
  git -C "$source" add -A .
  what=$(git -C "$source" write-tree)
  unset GIT_INDEX_FILE
fi
mkdir -p "$out"
tarball=$out/baletools-$version.tar.gz
git -C "$source" archive --format=tar.gz --prefix="baletools-$version/" -o "$(cd "$out" && pwd)/baletools-$version.tar.gz" "$what"
echo "$tarball"
