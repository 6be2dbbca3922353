#!/usr/bin/env bash
# version_info_test.sh VERSION EXE...
# Each exe's version resource gives VERSION, as numbers (what Explorer's
# details sort by) and as the strings it shows, and the copyright.
set -euo pipefail
source "$(dirname "$0")/../../tests/lib.sh"

version=$1
shift
IFS=. read -r major minor patch <<<"$version"
for exe in "$@"; do
  name=$(basename "$exe")
  wrestool -x --raw -t 16 "$exe" >"$scratch/version.res" || fail "$name has no version resource"

  # The UTF-16 strings come as key, value, key, value.
  declare -A strings=()
  key=""
  while IFS= read -r text; do
    if [ -z "$key" ]; then key=$text; else strings[$key]=$text key=""; fi
  done < <(strings -el "$scratch/version.res" | sed -n '/^040904b0$/,/^VarFileInfo$/p' | sed '1d;$d')
  for key in FileVersion ProductVersion; do
    [ "${strings[$key]:-}" = "$version" ] || fail "$name: $key is '${strings[$key]:-}', not $version"
  done
  [ "${strings[OriginalFilename]:-}" = "$name" ] || fail "$name: OriginalFilename is '${strings[OriginalFilename]:-}'"
  grep -q 'MIT licence' <<<"${strings[LegalCopyright]:-}" \
    || fail "$name: LegalCopyright is '${strings[LegalCopyright]:-}'"

  # VS_FIXEDFILEINFO: its signature, the structure's version, then the file
  # and product versions, each as two 32-bit halves.
  words=$(od -A n -t x4 -v "$scratch/version.res" | tr -s ' \n' '  ' \
    | grep -o 'feef04bd .*' | cut -d ' ' -f 3-6)
  expected=$(printf '%08x %08x %08x %08x' $(((major << 16) | minor)) $((patch << 16)) \
    $(((major << 16) | minor)) $((patch << 16)))
  [ "$words" = "$expected" ] || fail "$name: fixed version words $words, not $expected"
  unset strings
done
echo "$# exes carry version $version"
