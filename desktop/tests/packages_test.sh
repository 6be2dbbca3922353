#!/usr/bin/env bash
# packages_test.sh OUT SOURCE VERSION APPSTREAM_PREFIX
# Checks the Debian packages that release_build.sh made in OUT from SOURCE:
# lintian finds nothing (overrides only with their reason), the build log
# shows the hardening flags, each package holds what it should and its
# licence, `baletools` runs with no Qt at all while `baletools-desktop`
# depends on every library its module loads, no maintainer script is
# shipped, and both install with dpkg into a scratch root whose programs
# do their job.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

out=$1 source=$2 version=$3 appstream=$4
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
cli=$out/baletools_${version}_$arch.deb
desktop=$out/baletools-desktop_${version}_$arch.deb
changes=$out/baletools_${version}_$arch.changes
for file in "$cli" "$desktop" "$changes"; do
  [ -f "$file" ] || fail "the build made no $(basename "$file"): $(ls "$out")"
done

# lintian, everything it has down to pedantic; an override must say why.
findings=$(lintian --fail-on none -I -E -L +pedantic "$changes" 2>&1 \
  | grep -v '^running with root privileges' || true)
[ -z "$findings" ] || fail "lintian:"$'\n'"$findings"
for overrides in "$source"/debian/*lintian-overrides; do
  [ -e "$overrides" ] || continue
  awk '/^#/ { reason = 1; next } /^$/ { reason = 0; next }
    !reason { print FILENAME ": no comment says why: " $0; bad = 1 } END { exit bad }' \
    "$overrides" || fail "an override without its reason"
done

# blhc reads the compiler and linker lines of the build for the flags of
# hardening=+all.
complaints=$(blhc --all "$out/build.log" 2>&1) || fail "blhc:"$'\n'"$complaints"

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
expect_contents "$cli" /usr/bin/unbaler /usr/bin/balesmith \
  /usr/share/man/man1/unbaler.1.gz /usr/share/man/man1/balesmith.1.gz \
  /usr/share/bash-completion/completions/unbaler \
  /usr/share/bash-completion/completions/balesmith \
  /usr/share/mime/packages/baletools.xml \
  /usr/share/doc/baletools/copyright /usr/share/doc/baletools/changelog.gz
expect_contents "$desktop" "/usr/lib/$multiarch/baletools/baletools-qtframe.so" \
  /usr/share/applications/unbaler.desktop /usr/share/applications/balesmith.desktop \
  /usr/share/applications/unbaler_into_folder.desktop /usr/share/kio/servicemenus/unbaler.desktop \
  /usr/share/icons/hicolor/scalable/apps/unbaler.svg \
  /usr/share/icons/hicolor/scalable/apps/balesmith.svg \
  "/usr/share/metainfo/$appstream.unbaler.metainfo.xml" \
  "/usr/share/metainfo/$appstream.balesmith.metainfo.xml" \
  /usr/share/lintian/overrides/baletools-desktop \
  /usr/share/doc/baletools-desktop/copyright /usr/share/doc/baletools-desktop/changelog.gz

# The databases are refreshed by dpkg's file triggers of the packages that
# own them, so no package of ours carries a maintainer script.
for deb in "$cli" "$desktop"; do
  members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
  [ "$members" = "control md5sums " ] || fail "$(basename "$deb") has control members: $members"
done
for folder in /usr/share/mime/packages /usr/share/applications /usr/share/icons/hicolor; do
  grep -q "^$folder " /var/lib/dpkg/triggers/File || fail "no dpkg trigger watches $folder"
done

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

# Each package's copyright file gives the MIT licence of LICENSE, word for
# word.
licence_words() { sed -n '/^Permission is hereby granted/,$p' "$1" | tr -s ' \n' '  '; }
mkdir -p "$scratch/tree"
for deb in "$cli" "$desktop"; do
  tree=$scratch/tree/$(field "$deb" Package)
  dpkg-deb -x "$deb" "$tree"
  copyright=$tree/usr/share/doc/$(field "$deb" Package)/copyright
  grep -qx 'License: MIT' "$copyright" || fail "$copyright names no MIT licence"
  sed -n '/^License: MIT$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' \
    >"$scratch/copyright-licence"
  [ "$(licence_words "$scratch/copyright-licence")" = "$(licence_words "$source/LICENSE")" ] \
    || fail "the licence in $(basename "$deb")'s copyright file differs from LICENSE"
done

# Every library a binary of a package needs comes from a package it depends
# on, the desktop package counting what baletools brings.
depends_names() { tr ',|' '\n\n' <<<"$1" | sed 's/^ *//; s/[ (].*//'; }
check_needed() {
  local tree=$1 allowed=$2 binary soname owner
  while IFS= read -r binary; do
    cmp -s -n 4 "$binary" <(printf '\177ELF') || continue
    echo "$binary" >>"$scratch/elf-files"
    for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
      owner=$(dpkg -S "*/$soname" 2>/dev/null | sed -n "s/^\([^:,]*\):$arch: .*/\1/p" | head -n 1)
      [ -n "$owner" ] || fail "no installed package holds $soname, needed by ${binary#"$tree"}"
      grep -qx "$owner" <<<"$allowed" \
        || fail "${binary#"$tree"} needs $soname from $owner, which its package does not depend on"
    done
  done < <(find "$tree" -type f)
}
check_needed "$scratch/tree/baletools" "$(depends_names "$cli_depends")"
check_needed "$scratch/tree/baletools-desktop" \
  "$(depends_names "$desktop_depends"; depends_names "$cli_depends")"

# The C library version asked for covers every versioned symbol used.
needed_glibc=$(xargs -d '\n' objdump -T <"$scratch/elf-files" \
  | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
for depends in "$cli_depends" "$desktop_depends"; do
  declared_glibc=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
  [ -n "$declared_glibc" ] || fail "no minimum libc6 version in: $depends"
done
declared_glibc=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$cli_depends")
dpkg --compare-versions "$declared_glibc" ge "$needed_glibc" \
  || fail "the binaries use GLIBC_$needed_glibc but baletools asks only libc6 >= $declared_glibc"

# Installed with dpkg into an empty scratch root: dpkg takes both and
# knows their files; the dependencies live on this machine, not there.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends -i "$cli" "$desktop" >"$scratch/dpkg.log" 2>&1 \
  || fail "dpkg -i into the scratch root failed: $(cat "$scratch/dpkg.log")"
for package in baletools baletools-desktop; do
  [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' "$package")" \
    = "install ok installed $version" ] || fail "$package is not installed in the scratch root"
done
dpkg-query --admindir="$root/var/lib/dpkg" -L baletools | grep -qx /usr/bin/unbaler \
  || fail "dpkg does not list /usr/bin/unbaler as baletools'"

# The programs from there do their job, unbaler with no module in reach.
"$root/usr/bin/unbaler" --version | grep -qx "unbaler $version" \
  || fail "the installed unbaler does not report version $version"
"$scratch/tree/baletools/usr/bin/unbaler" --version >/dev/null \
  || fail "baletools' unbaler does not start without the desktop package"
mkdir "$scratch/run" "$scratch/build"
make_archive "$scratch/run/car.viv" carp.txt "made-up text" dash.fce "made-up shape"
(cd / && "$root/usr/bin/unbaler" "$scratch/run/car.viv") || fail "the installed unbaler failed"
[ "$(cat "$scratch/run/dash.fce")" = "made-up shape" ] || fail "the installed unbaler wrote no dash.fce"
cp "$scratch/run/carp.txt" "$scratch/run/dash.fce" "$scratch/build/"
(cd / && "$root/usr/bin/balesmith" "$scratch/build") || fail "the installed balesmith failed"
cmp -s "$scratch/build/car.viv" "$scratch/run/car.viv" \
  || fail "the installed balesmith did not rebuild the same car.viv"

# Started with no path, as from the menu, each installed program finds the
# module where the package put it and shows its dialog; Escape ends it.
on_exit() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  stop_xvfb
}
start_xvfb
for program in unbaler balesmith; do
  launch "$scratch/run" "$root/usr/bin/$program"
  window Open >/dev/null
  xdotool key Escape
  finish 0
done
echo "baletools and baletools-desktop $version: lintian clean, hardened, contents and Depends as expected, installed and run"
