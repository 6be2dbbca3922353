#!/usr/bin/env bash
# release_build.sh deb|windows SOURCE OUT
# Builds what is shipped from a copy of SOURCE's files made in OUT, so that
# the source tree gets no file and two builds never share a folder:
#   deb      dpkg-buildpackage -us -uc -b (unit tests left to the suite):
#            OUT/*.deb, the build's log in OUT/build.log, the build folder
#            in OUT/baletools/obj-*;
#   windows  the `windows` preset without its tests, then cpack's installer
#            and zip: OUT/baletools/build/windows/bin/*.exe, OUT/packages/.
# The copy holds the files git tracks, as they are in the work tree (and any
# new ones it does not ignore); SOURCE_DATE_EPOCH is the last commit's time.
set -euo pipefail

kind=$1 source=$(cd "$2" && pwd) out=$3
rm -rf "$out"
mkdir -p "$out/baletools"
out=$(cd "$out" && pwd)
tree=$out/baletools

if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard \
    | (cd "$source" && while IFS= read -r -d '' file; do
      [ ! -e "$file" ] || printf '%s\0' "$file"
    done) \
    | tar -C "$source" --null --no-recursion -T - -cf - | tar -C "$tree" -xf -
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
else
  # An exported tree: all of it but its builds; dpkg takes the time from
  # debian/changelog.
  tar -C "$source" --exclude=./build -cf - . | tar -C "$tree" -xf -
fi

log=$out/build.log
case $kind in
  deb)
    (cd "$tree" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b -j"$(nproc)") \
      >"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
    ;;
  windows)
    {
      (cd "$tree" && cmake --preset windows -DBALE_BUILD_TESTS=OFF) \
        && cmake --build "$tree/build/windows" \
        && "${CPACK:-cpack}" -G "NSIS;ZIP" --config "$tree/build/windows/CPackConfig.cmake" \
          -B "$out/packages"
    } >"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
    ;;
  *)
    echo "release_build.sh: deb or windows, not '$kind'" >&2
    exit 2
    ;;
esac
