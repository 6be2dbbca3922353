#!/usr/bin/env bash
# Makes the bundle for systems whose root is read-only or that lack Qt 6:
# OUTDIR/baletools-VERSION-linux-x86_64.tar.gz holds the programs, the dialog
# module with the Qt 6 libraries and plugins it loads, the manual pages,
# completion, desktop entries, icons, MIME type and metadata, the README,
# and install.sh and uninstall.sh, which put them in the user's own folders
# without root.
#   bash scripts/bundle.sh OUTDIR [BUILD]
# Without BUILD, a release build is made in OUTDIR/build first; with it,
# that configured and built folder is taken as it is (the tests take the
# Debian build's). Two bundles of the same sources are the same bytes: times
# are SOURCE_DATE_EPOCH's, by default the last commit's.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash scripts/bundle.sh OUTDIR [BUILD]" >&2
  exit 2
fi
source=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null \
    || stat -c %Y "$source/CHANGELOG.md")
fi
export SOURCE_DATE_EPOCH

if [ $# -eq 2 ]; then
  build=$(cd "$2" && pwd)
else
  build=$out/build
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib \
    -DBALE_BUILD_TESTS=OFF -DBALE_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "bundle: $build is not a configured build" >&2; exit 1; }
name=baletools-$version-linux-$(uname -m)
stage=$out/$name
rm -rf "$stage" "$out/$name.tar.gz"
mkdir -p "$stage"

cmake --install "$build" --prefix "$stage" --strip >/dev/null
module=$(find "$stage/lib" -name baletools-qtframe.so)
[ -n "$module" ] || { echo "bundle: the build has no dialog module" >&2; exit 1; }
qt=$(dirname "$module")/qt6
install -m 755 "$source"/packaging/bundle/install.sh "$source"/packaging/bundle/uninstall.sh "$stage/"
# The README where the unpacked folder opens, as installed with the rest.
ln -s share/doc/baletools/README.md "$stage/README.md"

# Qt's platform plugins for X11 and Wayland, and the compose key's.
system_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
plugins=(platforms/libqxcb.so platforms/libqwayland-generic.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so)
for folder in wayland-shell-integration wayland-decoration-client; do
  for plugin in "$system_plugins/$folder"/*.so; do
    plugins+=("$folder/$(basename "$plugin")")
  done
done
for plugin in "${plugins[@]}"; do
  install -D -m 644 "$system_plugins/$plugin" "$qt/plugins/$plugin"
done

# Every library the module and plugins load comes along, but those of the
# C and C++ runtimes and those that must be the running system's own (with
# what they load in turn): the graphics drivers', the display's (X11,
# Wayland), fonts', D-Bus's and GLib's.
host_libraries='^(ld-linux.*|lib(c|m|dl|rt|pthread|resolv|util|stdc\+\+|gcc_s|z)|libGL.*|libEGL|libOpenGL|libdrm|libgbm|libvulkan|libX11|libX11-xcb|libxcb|libwayland-.*|libfontconfig|libfreetype|libglib-2[.]0|libgthread-2[.]0|libgobject-2[.]0|libdbus-1)[.]so[.]'
mkdir -p "$qt/lib"
resolve() {
  ldconfig -p | awk -v name="$1" '!found && $1 == name && /x86-64/ { print $NF; found = 1 }'
}
mapfile -t queue < <(echo "$module"; find "$qt/plugins" -name '*.so' | sort)
while [ ${#queue[@]} -gt 0 ]; do
  binary=${queue[0]}
  queue=("${queue[@]:1}")
  for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
    [[ ! $soname =~ $host_libraries ]] && [ ! -e "$qt/lib/$soname" ] || continue
    path=$(resolve "$soname")
    [ -n "$path" ] || { echo "bundle: $soname, needed by $binary, is not installed" >&2; exit 1; }
    install -m 644 "$path" "$qt/lib/$soname"
    queue+=("$qt/lib/$soname")
  done
done

# Each finds what it loads relative to itself: the module in qt6/lib, the
# libraries beside themselves, a plugin two folders up.
patchelf --set-rpath '$ORIGIN/qt6/lib' "$module"
for library in "$qt/lib"/*; do
  patchelf --set-rpath '$ORIGIN' "$library"
done
find "$qt/plugins" -name '*.so' -exec patchelf --set-rpath '$ORIGIN/../../lib' {} +

# The same bytes from the same sources: sorted, of no owner, of one time.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar -C "$out" --sort=name --owner=0 --group=0 --numeric-owner --mode=u+rwX,go=rX \
  --mtime="@$SOURCE_DATE_EPOCH" --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime -cf - "$name" \
  | gzip -9 -n >"$out/$name.tar.gz"
echo "$out/$name.tar.gz"
