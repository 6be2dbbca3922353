#!/usr/bin/env bash
# unbaler ARCHIVE against tar -xf on each file system this machine can
# mount, each reading its input from a folder there and extracting into it:
# ext4, xfs, btrfs and tmpfs by the kernel, NTFS (ntfs-3g) and exFAT
# (exfat-fuse) through FUSE. Each is made in a small sparse image in WORK and
# mounted in a mount namespace of this script's own.
#   file_systems.sh UNBALER WORK RUNS NAME...
# where WORK holds NAME.viv and NAME.tar for each NAME, as bench/run.sh
# leaves them; BALE_BENCH_FILE_SYSTEMS="ntfs exfat" measures only those.
# Prints the figures; asserts nothing about them.
set -euo pipefail

unbaler=$1 work=$2 runs=$3
shift 3
names=("$@")
here="$(cd "$(dirname "$0")" && pwd)"

if [ "$(id -u)" -ne 0 ]; then
  echo "  none: mounting needs root"
  exit 0
fi
if [ -z "${BALE_BENCH_OWN_NAMESPACE:-}" ]; then
  exec env BALE_BENCH_OWN_NAMESPACE=1 unshare --mount --propagation private \
    bash "$0" "$unbaler" "$work" "$runs" "${names[@]}"
fi

# Each image is unlinked once its loop device holds it, and each device is
# let go of as soon as it is mounted, to be detached when unmounted.
mounts=()
cleanup() {
  for point in "${mounts[@]}"; do umount "$point" 2>/dev/null || umount -l "$point" || true; done
  rm -f "$work"/fs-*.img
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Why KIND cannot be mounted here; nothing when it can.
why_not() {
  local kind=$1 type=$1
  case $kind in ntfs | exfat) type=fuseblk ;; esac
  if [ "$kind" != tmpfs ] && [ ! -e /dev/loop-control ]; then
    echo "no loop devices"
  elif [ "$type" = fuseblk ] && [ ! -e /dev/fuse ]; then
    echo "no FUSE"
  elif ! grep -qw "$type" /proc/filesystems; then
    echo "the kernel has no $type"
  fi
}

mount_fs() {  # KIND POINT
  local kind=$1 point=$2 image="$work/fs-$1.img" device
  mkdir -p "$point"
  if [ "$kind" = tmpfs ]; then
    mount -t tmpfs -o size=256m tmpfs "$point"
    mounts+=("$point")
    return
  fi
  # Sparse: xfs takes no less than 300 MiB.
  truncate -s 320M "$image"
  case $kind in
    ext4) mkfs.ext4 -q -F "$image" ;;
    xfs) mkfs.xfs -q -f "$image" ;;
    btrfs) mkfs.btrfs -q -f "$image" >/dev/null ;;
    ntfs) mkntfs -Q -F -q "$image" 2>/dev/null ;;
    exfat) mkfs.exfat "$image" >/dev/null ;;
  esac
  device=$(losetup -f --show "$image")
  rm -f "$image"
  case $kind in
    ntfs) ntfs-3g "$device" "$point" ;;
    exfat) mount.exfat-fuse "$device" "$point" 2>/dev/null ;;
    *) mount "$device" "$point" ;;
  esac
  mounts+=("$point")
  losetup -d "$device"
}

read -r -a kinds <<<"${BALE_BENCH_FILE_SYSTEMS:-ext4 xfs btrfs tmpfs ntfs exfat}"
for kind in "${kinds[@]}"; do
  reason=$(why_not "$kind")
  if [ -n "$reason" ]; then
    echo "  $kind: not measured, $reason"
    continue
  fi
  point="$work/fs-$kind"
  mount_fs "$kind" "$point"
  for name in "${names[@]}"; do
    echo "  on $kind, $name: $(du -k "$work/$name.viv" | cut -f1) KiB"
    # Each side's input is copied afresh beside where it extracts, and the
    # file system synced, so that neither pays for the other's writes.
    python3 "$here/compare.py" "$runs" \
      "unbaler $name.viv" \
      "rm -rf '$point/x' && mkdir '$point/x' && cp '$work/$name.viv' '$point/x/' && sync -f '$point'" \
      "'$unbaler' '$point/x/$name.viv'" \
      "tar -xf $name.tar" \
      "rm -rf '$point/x' && mkdir '$point/x' && cp '$work/$name.tar' '$point/x/' && sync -f '$point'" \
      "tar -xf '$point/x/$name.tar' -C '$point/x'" | sed 's/^/  /'
    rm -rf "$point/x"
  done
  umount "$point"
  rmdir "$point"
  unset 'mounts[-1]'
done
