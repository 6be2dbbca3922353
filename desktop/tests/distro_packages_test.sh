#!/usr/bin/env bash
# distro_packages_test.sh arch|rpm SOURCE OUT VERSION
# Builds the Arch package with makepkg, or the RPMs with rpmbuild, in OUT
# from the release tarball of SOURCE's work tree, as an unprivileged user and
# without the distribution's dependency resolution (its names are not this
# machine's); the unit tests are the suite's, so the packages' own check is
# skipped. Then checks the packages' metadata and files, rpmlint's silence
# (each override with its reason), and that the programs in them take the
# sample apart and build it again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

kind=$1 source=$(cd "$2" && pwd) out=$3 VERSION=$4
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
tarball=$(bash "$source/scripts/release-tarball.sh" --work-tree "$out")
[ "$(basename "$tarball")" = "baletools-$VERSION.tar.gz" ] || fail "the tarball is $tarball"

# The builder: a user of no rights, made once, who owns OUT.
user=baletools-builder
id -u "$user" >/dev/null 2>&1 \
  || useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null
chown -R "$user:" "$out"
as_builder() { runuser -u "$user" -- env HOME="$out" "$@"; }

# expect_files ACTUAL EXPECTED...: the list of regular files, one a line.
expect_files() {
  local actual=$1 expected
  shift
  expected=$(printf '%s\n' "$@" | sort)
  [ "$actual" = "$expected" ] || fail "the package holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}
common_files=(/usr/bin/unbaler /usr/bin/balesmith
  /usr/share/man/man1/unbaler.1.gz /usr/share/man/man1/balesmith.1.gz
  /usr/share/bash-completion/completions/unbaler /usr/share/bash-completion/completions/balesmith
  /usr/share/mime/packages/baletools.xml)
desktop_files=(/usr/share/applications/unbaler.desktop /usr/share/applications/balesmith.desktop
  /usr/share/applications/unbaler_into_folder.desktop /usr/share/kio/servicemenus/unbaler.desktop
  /usr/share/icons/hicolor/scalable/apps/unbaler.svg
  /usr/share/icons/hicolor/scalable/apps/balesmith.svg
  /usr/share/metainfo/org.example.baletools.unbaler.metainfo.xml
  /usr/share/metainfo/org.example.baletools.balesmith.metainfo.xml)

log=$out/build.log
case $kind in
  arch)
    # The PKGBUILD as published: with the tarball's sum.
    sum=$(sha256sum "$tarball" | cut -d ' ' -f 1)
    sed "s/^sha256sums=.*/sha256sums=('$sum')/" "$source/packaging/arch/PKGBUILD" >"$out/PKGBUILD"
    grep -qx "sha256sums=('$sum')" "$out/PKGBUILD" || fail "the PKGBUILD has no sha256sums line"
    chown "$user:" "$out/PKGBUILD"
    # Debian has no pacman, which --nodeps never calls.
    (cd "$out" && as_builder PACMAN=true makepkg --nodeps --nocheck --noconfirm) >"$log" 2>&1 \
      || { tail -n 40 "$log"; fail "makepkg failed"; }
    package=$out/baletools-$VERSION-1-x86_64.pkg.tar.gz
    [ -f "$package" ] || fail "makepkg made no $(basename "$package"): $(ls "$out")"

    info=$(tar -xOf "$package" .PKGINFO | grep -v '^#' | grep -Ev '^(builddate|size|packager) =')
    expected=$(printf '%s\n' "pkgname = baletools" "pkgbase = baletools" "pkgver = $VERSION-1" \
      "pkgdesc = Take car archives (.viv) apart and build them" \
      "url = https://example.org/baletools" "arch = x86_64" "license = MIT" \
      "depend = gcc-libs" "depend = glibc" \
      "optdepend = qt6-base: open-file dialog when started without a file, as from the menu" \
      "optdepend = qt6-wayland: the dialog on a Wayland session without X11" \
      "makedepend = cmake" "makedepend = ninja" "makedepend = help2man" "makedepend = qt6-base" \
      "checkdepend = gtest" "checkdepend = python")
    [ "$info" = "$expected" ] || fail ".PKGINFO:"$'\n'"$(diff <(echo "$expected") <(echo "$info"))"

    files=$(tar -tvzf "$package" | awk '/^-/ && $6 !~ /^\./ { print "/" $6 }' | sort)
    expect_files "$files" "${common_files[@]}" "${desktop_files[@]}" \
      /usr/lib/baletools/baletools-qtframe.so /usr/share/licenses/baletools/LICENSE
    mkdir "$scratch/root"
    tar -C "$scratch/root" -xzf "$package" usr
    ;;
  rpm)
    top=$out/rpmbuild
    as_builder mkdir -p "$top/SOURCES"
    as_builder cp "$tarball" "$top/SOURCES/"
    as_builder rpmbuild -bb --nodeps --nocheck --define "_topdir $top" \
      "$source/packaging/rpm/baletools.spec" >"$log" 2>&1 \
      || { tail -n 40 "$log"; fail "rpmbuild failed"; }
    cli=$top/RPMS/x86_64/baletools-$VERSION-1.x86_64.rpm
    desktop=$top/RPMS/x86_64/baletools-desktop-$VERSION-1.x86_64.rpm
    for rpm in "$cli" "$desktop"; do
      [ -f "$rpm" ] || fail "rpmbuild made no $(basename "$rpm"): $(ls -R "$top/RPMS")"
    done

    # rpmlint with Fedora's settings; an override must say why.
    findings=$(rpmlint -c "$source/packaging/rpm/rpmlint.toml" \
      -r "$source/packaging/rpm/baletools.rpmlintrc" \
      "$source/packaging/rpm/baletools.spec" "$cli" "$desktop" 2>&1) \
      || fail "rpmlint:"$'\n'"$findings"
    grep -q ' 0 errors, 0 warnings' <<<"$findings" || fail "rpmlint:"$'\n'"$findings"
    awk '/^#/ { reason = 1; next } /^$/ { reason = 0; next }
      !reason { print FILENAME ": no comment says why: " $0; bad = 1 } END { exit bad }' \
      "$source/packaging/rpm/baletools.rpmlintrc" || fail "an override without its reason"

    query() { rpm -qp --queryformat "$2" "$1"; }
    for rpm in "$cli" "$desktop"; do
      [ "$(query "$rpm" '%{VERSION}-%{RELEASE} %{LICENSE}')" = "$VERSION-1 MIT" ] \
        || fail "$(basename "$rpm") is $(query "$rpm" '%{VERSION}-%{RELEASE} %{LICENSE}')"
    done
    if rpm -qp --requires "$cli" | grep -qi qt; then fail "baletools requires Qt"; fi
    rpm -qp --requires "$desktop" | grep -qx "baletools(x86-64) = $VERSION-1" \
      || fail "baletools-desktop does not pin baletools $VERSION-1: $(rpm -qp --requires "$desktop")"
    rpm -qp --requires "$desktop" | grep -q '^libQt6Widgets[.]so[.]6()' \
      || fail "baletools-desktop does not require the Qt it loads"

    # Regular files, without the links to debug information.
    files() { rpm -qlvp "$1" | awk '/^-/ { print $9 }' | grep -v '^/usr/lib/[.]build-id/' | sort; }
    expect_files "$(files "$cli")" "${common_files[@]}" \
      "/usr/share/licenses/baletools-$VERSION/LICENSE" \
      "/usr/share/doc/baletools-$VERSION/README.md" "/usr/share/doc/baletools-$VERSION/CHANGELOG.md"
    expect_files "$(files "$desktop")" "${desktop_files[@]}" /usr/lib64/baletools/baletools-qtframe.so
    mkdir "$scratch/root"
    rpm2cpio "$cli" | (cd "$scratch/root" && cpio -idm --quiet)
    ;;
  *)
    fail "arch or rpm, not '$kind'"
    ;;
esac

round_trip "$scratch/root/usr/bin" "$source/sample/car.viv"
echo "$kind package of baletools $VERSION: metadata and files as expected, programs run"
