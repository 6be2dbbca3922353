#!/usr/bin/env bash
# packages_test.sh BUILD VERSION BINDIR DATADIR MANDIR MODULEDIR
# Builds the two .deb files with cpack and checks what each holds and what it
# depends on: `baletools` must run with no Qt at all, `baletools-desktop`
# brings the dialog and must name every library its module loads. The folders
# are the full ones the build was configured with.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

build=$1 version=$2 bindir=$3 datadir=$4 mandir=$5 moduledir=$6
arch=$(dpkg --print-architecture)

"${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
cli=$scratch/out/baletools_${version}_$arch.deb
desktop=$scratch/out/baletools-desktop_${version}_$arch.deb
for deb in "$cli" "$desktop"; do
  [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$scratch/out")"
done

# Regular files only, without the leading "." dpkg-deb prints.
contents() { dpkg-deb -c "$1" | awk '/^-/ { sub(/^\./, "", $6); print $6 }' | sort; }
expect_contents() {
  local deb=$1 expected actual
  shift
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(contents "$deb")
  [ "$actual" = "$expected" ] \
    || fail "$(basename "$deb") holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}
expect_contents "$cli" "$bindir/unbaler" "$bindir/balesmith" \
  "$mandir/man1/unbaler.1.gz" "$mandir/man1/balesmith.1.gz" \
  "$datadir/mime/packages/baletools.xml"
expect_contents "$desktop" "$moduledir/baletools-qtframe.so" \
  "$datadir/applications/unbaler.desktop" "$datadir/applications/balesmith.desktop" \
  "$datadir/icons/hicolor/scalable/apps/unbaler.svg" \
  "$datadir/icons/hicolor/scalable/apps/balesmith.svg"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$cli" Package)" = baletools ] || fail "the command-line package is not 'baletools'"
[ "$(field "$desktop" Package)" = baletools-desktop ] || fail "the desktop package is misnamed"
for deb in "$cli" "$desktop"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb") is not version $version"
done
cli_depends=$(field "$cli" Depends)
desktop_depends=$(field "$desktop" Depends)
if grep -qi qt <<<"$cli_depends"; then fail "baletools depends on Qt: $cli_depends"; fi
grep -qF "baletools (= $version)" <<<"$desktop_depends" \
  || fail "baletools-desktop does not pin baletools $version: $desktop_depends"

# Every library a binary of a package needs comes from a package it depends
# on, the desktop package counting what baletools brings.
depends_names() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/[ (].*//'; }
check_needed() {
  local deb=$1 allowed=$2 tree binary soname owner
  tree=$scratch/tree/$(basename "$deb")
  mkdir -p "$tree"
  dpkg-deb -x "$deb" "$tree"
  while IFS= read -r binary; do
    cmp -s -n 4 "$binary" <(printf '\177ELF') || continue
    echo "$binary" >>"$scratch/elf-files"
    for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
      owner=$(dpkg -S "*/$soname" 2>/dev/null | sed -n "s/^\([^:,]*\):$arch: .*/\1/p" | head -n 1)
      [ -n "$owner" ] || fail "no installed package holds $soname, needed by ${binary#"$tree"}"
      grep -qx "$owner" <<<"$allowed" \
        || fail "${binary#"$tree"} needs $soname from $owner, which $(basename "$deb") does not depend on"
    done
  done < <(find "$tree" -type f)
}
check_needed "$cli" "$(depends_names "$cli_depends")"
check_needed "$desktop" "$(depends_names "$desktop_depends"; depends_names "$cli_depends")"

# The C library version asked for covers every versioned symbol used.
needed_glibc=$(xargs -d '\n' objdump -T <"$scratch/elf-files" \
  | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
declared_glibc=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$cli_depends")
[ -n "$declared_glibc" ] || fail "baletools gives no minimum libc6 version: $cli_depends"
dpkg --compare-versions "$declared_glibc" ge "$needed_glibc" \
  || fail "the binaries use GLIBC_$needed_glibc but baletools asks only libc6 >= $declared_glibc"

# The command-line package alone does its job: no module beside it, no Qt.
unpacked=$scratch/tree/$(basename "$cli")
"$unpacked$bindir/unbaler" --version | grep -qx "unbaler $version" \
  || fail "the packaged unbaler does not report version $version"
mkdir "$scratch/run"
make_archive "$scratch/run/car.viv" carp.txt "made-up text" dash.fce "made-up shape"
(cd / && "$unpacked$bindir/unbaler" "$scratch/run/car.viv") || fail "the packaged unbaler failed"
[ "$(cat "$scratch/run/dash.fce")" = "made-up shape" ] || fail "the packaged unbaler wrote no dash.fce"
echo "baletools and baletools-desktop $version: contents and Depends as expected"
