#!/usr/bin/env bash
# reproducible_test.sh deb SOURCE FIRST WORK
# reproducible_test.sh windows SOURCE WORK FIRST
# reproducible_test.sh bundle SOURCE FIRST BUILD WORK
# Builds what is shipped again from SOURCE in other folders of WORK, later,
# with SOURCE_DATE_EPOCH from the last commit (release_build.sh), and wants
# the same bytes: the Debian packages against those release_build.sh made
# in FIRST, with the programs and module behind them; the Windows exes,
# installer and zip against those of the `windows` preset's build folder
# FIRST, which the suite has built already; the no-root bundle made from
# BUILD (the second Debian build's folder) against the one bundle_test.sh
# made in FIRST from the first. A difference is shown by diffoscope.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

tests=$(dirname "$0") kind=$1 source=$2
differing=()
# compare FIRST SECOND: one artifact of each build.
compare() {
  [ -f "$1" ] || fail "missing: $1"
  [ -f "$2" ] || fail "missing: $2"
  if cmp -s "$1" "$2"; then
    echo "same: $(basename "$1")"
  else
    differing+=("$1" "$2")
  fi
}

started=$SECONDS
case $kind in
  deb)
    first=$3 work=$4
    # Another folder, at another depth and of another name length.
    second=$work/second/built-again-elsewhere
    bash "$tests/release_build.sh" deb "$source" "$second" || fail "the second Debian build failed"
    [ "$(cd "$first" && ls ./*.deb)" = "$(cd "$second" && ls ./*.deb)" ] \
      || fail "the builds made different packages: $(ls "$first" "$second")"
    for deb in "$first"/*.deb; do
      compare "$deb" "$second/$(basename "$deb")"
    done
    # Where a difference in a package comes from.
    for binary in unbaler balesmith baletools-qtframe.so; do
      compare "$(echo "$first"/baletools/obj-*/bin/$binary)" \
        "$(echo "$second"/baletools/obj-*/bin/$binary)"
    done
    ;;
  windows)
    work=$3 built=$4
    # The second build is made without the tests, in a folder of another
    # depth and name length: neither may reach the programs' bytes.
    first=$work/w1 second=$work/windows-second/built-again
    rm -rf "$first"
    mkdir -p "$work"
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct) \
      "${CPACK:-cpack}" -G "NSIS;ZIP" --config "$built/CPackConfig.cmake" -B "$first/packages" \
      >"$work/first-cpack.log" 2>&1 || { tail -n 40 "$work/first-cpack.log"; fail "cpack failed"; }
    bash "$tests/release_build.sh" windows "$source" "$second" \
      || fail "the second Windows build failed"
    for program in unbaler.exe balesmith.exe; do
      compare "$built/bin/$program" "$second/baletools/build/windows/bin/$program"
    done
    for file in packages/baletools-*-win64.zip packages/baletools-*-win64.exe; do
      compare "$(echo "$first"/$file)" "$(echo "$second"/$file)"
    done
    # What one machine cannot show: the zip's members are in sorted order,
    # not in the order a file system lists them, and carry no owner or other
    # extra field that another builder would change.
    zip=$(echo "$first"/packages/baletools-*-win64.zip)
    members=$(unzip -Z1 "$zip")
    [ "$members" = "$(LC_ALL=C sort <<<"$members")" ] || fail "the zip's members are not sorted: $members"
    extras=$(zipinfo -v "$zip" | grep 'length of extra field' | grep -cv ' 0 bytes$' || true)
    [ "$extras" -eq 0 ] || fail "$extras members of the zip carry extra fields"
    ;;
  bundle)
    first=$3 build=$(echo "$4"/baletools/obj-*) second=$5/bundle-again
    bash "$source/scripts/bundle.sh" "$second" "$build" >/dev/null || fail "the second bundle failed"
    for bundle in "$first"/*.tar.gz; do
      compare "$bundle" "$second/$(basename "$bundle")"
    done
    ;;
  *)
    fail "deb, windows or bundle, not '$kind'"
    ;;
esac
echo "built in $((SECONDS - started)) s"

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
