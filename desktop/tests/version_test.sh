#!/usr/bin/env bash
# version_test.sh SOURCE VERSION UNBALER BALESMITH METAINFO...
# The version set in CMake is the one CHANGELOG.md, debian/changelog and the
# RPM recipe's %changelog begin with, the Arch PKGBUILD and the RPM package,
# the programs report and the AppStream metadata releases; the three
# changelogs hold the same releases, dates and items, in the same order.
# CHANGELOG.md's "Unreleased" section is not a release yet and is skipped.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

source=$1 version=$2 unbaler=$3 balesmith=$4
shift 4

# One line per release: "VERSION DATE | item | item ...", spaces squeezed.
markdown_releases() {
  awk '
    function flush() { if (entry != "") print entry; entry = "" }
    /^## Unreleased/ { flush(); unreleased = 1; next }
    /^## / { flush(); unreleased = 0; entry = $2 " " $4; next }
    unreleased || entry == "" { next }
    /^- / { entry = entry " |"; sub(/^- /, "") }
    /^  / || /^[^ #]/ { entry = entry " " $0 }
    END { flush() }' "$1" | tr -s ' '
}
debian_releases() {
  awk '
    function flush() { if (entry != "") print entry; entry = "" }
    /^[a-z0-9]/ { flush(); version = $2; gsub(/[()]/, "", version); entry = ""; items = ""; next }
    /^  \* / { items = items " |"; sub(/^  \* /, ""); items = items " " $0; next }
    /^    / { items = items " " $0; next }
    /^ -- / {
      # The date as written, whatever its offset: "Thu, 17 Dec 2026 ...".
      split($0, halves, ">  ")
      split(halves[2], when, " ")
      cmd = "date -d \"" when[2] " " when[3] " " when[4] "\" +%F"
      cmd | getline day
      close(cmd)
      entry = version " " day items
    }
    END { flush() }' "$1" | tr -s ' '
}
# "* Thu Dec 17 2026 Name <address> - VERSION-RELEASE", then "- item" lines.
rpm_releases() {
  sed -n '/^%changelog$/,$p' "$1" | awk '
    function flush() { if (entry != "") print entry; entry = "" }
    /^\* / {
      flush()
      version = $NF; sub(/-[^-]*$/, "", version)
      cmd = "date -d \"" $3 " " $4 " " $5 "\" +%F"
      cmd | getline day
      close(cmd)
      entry = version " " day
      next
    }
    entry == "" { next }
    /^- / { entry = entry " |"; sub(/^- /, ""); entry = entry " " $0; next }
    /^  / { entry = entry " " $0 }
    END { flush() }' | tr -s ' '
}
rpm_recipe=$source/packaging/rpm/baletools.spec
markdown=$(markdown_releases "$source/CHANGELOG.md")
[ -n "$markdown" ] || fail "CHANGELOG.md holds no release"
for changelog in "debian/changelog debian" "packaging/rpm/baletools.spec rpm"; do
  read -r file kind <<<"$changelog"
  releases=$("${kind}_releases" "$source/$file")
  [ "$markdown" = "$releases" ] \
    || fail "CHANGELOG.md and $file differ:"$'\n'"$(diff <(echo "$markdown") <(echo "$releases"))"
done

read -r newest date _ <<<"$markdown"
[ "$newest" = "$version" ] || fail "CHANGELOG.md begins with $newest, CMake says $version"
debian_version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
[ "$debian_version" = "$version" ] || fail "debian/changelog says $debian_version, CMake says $version"
rpm_version=$(sed -n 's/^Version: *//p' "$rpm_recipe")
[ "$rpm_version" = "$version" ] || fail "baletools.spec says $rpm_version, CMake says $version"
pkgver=$(sed -n 's/^pkgver=//p' "$source/packaging/arch/PKGBUILD")
[ "$pkgver" = "$version" ] || fail "the PKGBUILD says $pkgver, CMake says $version"

for program in "$unbaler" "$balesmith"; do
  answer=$("$program" --version)
  [ "$answer" = "$(basename "$program") $version" ] || fail "$program --version says '$answer'"
done

for metainfo in "$@"; do
  release=$(grep -o '<release [^>]*>' "$metainfo")
  [ "$release" = "<release version=\"$version\" date=\"$date\"/>" ] \
    || fail "$(basename "$metainfo") has $release, not $version of $date"
done
echo "version $version of $date everywhere; the changelogs agree on $(wc -l <<<"$markdown") releases"
