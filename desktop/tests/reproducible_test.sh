#!/usr/bin/env bash
# reproducible_test.sh SOURCE FIRST WORK
# FIRST holds the Debian packages release_build.sh made from SOURCE. This
# builds them again, and the Windows programs, installer and zip twice, each
# time in another folder of WORK, later, with SOURCE_DATE_EPOCH from the last
# commit: every artifact must be the same, byte for byte. A difference is
# shown by diffoscope where it is installed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tests=$(dirname "$0") source=$1 first=$2 work=$3
mkdir -p "$work"
# Other folders, at other depths and of other name lengths, than FIRST's.
second=$work/second/built-again-elsewhere
windows_first=$work/w1
windows_second=$work/windows-second/built-again
started=$SECONDS
bash "$tests/release_build.sh" deb "$source" "$second" || fail "the second Debian build failed"
bash "$tests/release_build.sh" windows "$source" "$windows_first" || fail "the first Windows build failed"
bash "$tests/release_build.sh" windows "$source" "$windows_second" \
  || fail "the second Windows build failed"
echo "three builds in $((SECONDS - started)) s"

differing=()
compare() {
  local a=$1 b=$2
  [ -f "$a" ] || fail "missing: $a"
  [ -f "$b" ] || fail "missing: $b"
  if cmp -s "$a" "$b"; then
    echo "same: ${a#"$3"/}"
  else
    differing+=("$a" "$b")
  fi
}
# The packages, and the programs and module in the build folders behind
# them, which tell where a difference comes from.
for deb in "$first"/*.deb; do
  compare "$deb" "$second/$(basename "$deb")" "$first"
done
[ "$(ls "$first"/*.deb | wc -l)" -eq "$(ls "$second"/*.deb | wc -l)" ] \
  || fail "the builds made different packages: $(ls "$first" "$second")"
for binary in bin/unbaler bin/balesmith bin/baletools-qtframe.so; do
  compare "$(echo "$first"/baletools/obj-*/"$binary")" "$(echo "$second"/baletools/obj-*/"$binary")" \
    "$first/baletools"
done
for file in baletools/build/windows/bin/unbaler.exe baletools/build/windows/bin/balesmith.exe \
  packages/baletools-*-win64.zip packages/baletools-*-win64.exe; do
  compare "$(echo "$windows_first"/$file)" "$(echo "$windows_second"/$file)" "$windows_first"
done

# What one machine cannot show: the zip's members are in sorted order, not
# the order a file system lists them in, and carry no owner or other extra
# field that another builder would change.
zip=$(echo "$windows_first"/packages/baletools-*-win64.zip)
members=$(unzip -Z1 "$zip")
[ "$members" = "$(LC_ALL=C sort <<<"$members")" ] || fail "the zip's members are not sorted: $members"
extras=$(zipinfo -v "$zip" | grep 'length of extra field' | grep -cv ' 0 bytes$' || true)
[ "$extras" -eq 0 ] || fail "$extras members of the zip carry extra fields"

if [ ${#differing[@]} -gt 0 ]; then
  for ((i = 0; i < ${#differing[@]}; i += 2)); do
    echo "DIFFERENT: ${differing[i]} ${differing[i + 1]}"
    if command -v diffoscope >/dev/null; then
      diffoscope --max-report-size 200000 "${differing[i]}" "${differing[i + 1]}" | head -n 200 || true
    fi
  done
  fail "$((${#differing[@]} / 2)) artifacts differ between two builds"
fi
echo "every artifact is the same in both builds"
