#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. A machine that
# already has them all gets no apt work at all.
set -euo pipefail

# Add packages here as the project comes to need them.
PACKAGES=(
  cmake
  ninja-build
  g++
  qt6-base-dev
  libgtest-dev
  # the durability test reads the calls a run makes; the readers tests set
  # access control lists
  strace
  acl
  # the file systems the tests mount: xfs, btrfs, NTFS and exFAT through
  # FUSE, with the tools that make their images
  xfsprogs
  btrfs-progs
  ntfs-3g
  exfat-fuse
  exfatprogs
  # sanitizers and libFuzzer, the clang build, the format and tidy checks
  clang
  libclang-rt-14-dev
  clang-format
  clang-tidy-22
  libclang-rt-22-dev
  # benchmarks: in-process figures, the inputs and timing, peak memory
  libbenchmark-dev
  python3
  time
  # install, packages and the desktop: man pages, the MIME type and desktop
  # entries, icons, software-centre metadata, shell completion, and the
  # real-desktop test under Xvfb
  help2man
  groff-base
  desktop-file-utils
  shared-mime-info
  xdg-utils
  libfile-mimeinfo-perl
  librsvg2-bin
  appstream
  bash-completion
  xvfb
  xdotool
  imagemagick
  # the Windows programs: the cross compiler (with windres and objdump),
  # GoogleTest's sources to build for it, Wine to run the tests, the
  # installer, and the tools that check an exe's resources and the zip
  g++-mingw-w64-x86-64-posix
  googletest
  wine
  wine64
  nsis
  icoutils
  x11-utils
  zip
  unzip
  # the sources of the locales that give Wine the ANSI code pages under test
  locales
  # the Debian packages: their build (build-essential is what
  # dpkg-buildpackage takes for granted), lintian, the hardening flags in the
  # build log, and what differs between two builds that should not
  build-essential
  debhelper
  lintian
  blhc
  diffoscope-minimal
  # the Arch package and the RPMs, built without their distributions:
  # makepkg (which unpacks its source with bsdtar), rpmbuild and rpmlint
  makepkg
  libarchive-tools
  rpm
  rpmlint
  # the no-root bundle: the Wayland plugins it carries, and what makes its
  # libraries find each other
  qt6-wayland
  patchelf
)

missing=()
for package in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing ${missing[*]}, and neither root nor sudo is available" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
