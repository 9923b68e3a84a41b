# Sourced by the volume tests (bash): a small real volume of a kind players keep saves on, made in
# an image file and mounted through FUSE as a player's drive is on Linux: fat32 (a memory stick,
# fusefat), exfat (a card or an external drive, exfat-fuse on a loop device) and ntfs (a Windows
# partition, ntfs-3g).
#   volume_mount KIND FOLDER  makes the image in FOLDER and mounts it at $volume (FOLDER/volume).
#                             Exits 77, saying why, where the machine cannot mount it: no
#                             /dev/fuse, not root, or (exfat) no loop device.
#   volume_unmount            unmounts and detaches it; safe to call more than once, and called by
#                             the caller's EXIT trap, so that a failing or killed test leaves no
#                             mount behind.
# Every mount and unmount is bounded in time: a FUSE driver that hangs fails the test instead.
volume=""
volume_kind=""
volume_loop=""

volume_skip() {
  echo "SKIPPED: $*"
  exit 77
}

volume_mount() {
  volume_kind=$1
  local folder=$2 image=$2/image
  [ -e /dev/fuse ] || volume_skip "no /dev/fuse: this machine cannot mount FUSE file systems"
  [ "$(id -u)" = 0 ] || volume_skip "mounting the $volume_kind image needs root"
  volume=$folder/volume
  mkdir -p "$volume"
  case $volume_kind in
    fat32)
      truncate -s 64M "$image"
      mkfs.vfat -F 32 "$image" >/dev/null
      # rw+: fusefat mounts read-only unless told that writing is wanted. It talks of the FAT's
      # layout as it mounts: shown only where the mount fails.
      timeout 30 fusefat -o rw+ "$image" "$volume" >"$folder/mount.log" 2>&1
      ;;
    exfat)
      truncate -s 32M "$image"
      mkfs.exfat "$image" >/dev/null
      volume_loop=$(losetup -f --show "$image" 2>/dev/null) ||
        volume_skip "the kernel gives no loop device, which exfat-fuse needs"
      timeout 30 mount.exfat-fuse "$volume_loop" "$volume" >"$folder/mount.log" 2>&1
      ;;
    ntfs)
      truncate -s 32M "$image"
      mkntfs -F -f -q "$image" >/dev/null 2>&1
      timeout 30 ntfs-3g "$image" "$volume" >"$folder/mount.log" 2>&1
      ;;
    *)
      echo "unknown volume kind: $volume_kind" >&2
      exit 2
      ;;
  esac
  if ! mountpoint -q "$volume"; then
    echo "FAILED: the $volume_kind image could not be mounted" >&2
    cat "$folder/mount.log" >&2 2>/dev/null
    volume_unmount
    exit 1
  fi
}

volume_unmount() {
  # findmnt, not mountpoint: a driver that died leaves its mount, which mountpoint cannot stat.
  if [ -n "$volume" ] && findmnt -M "$volume" >/dev/null; then
    # A lazy unmount where a program still holds a file there: the mount goes all the same.
    timeout 30 umount "$volume" 2>/dev/null || umount -l "$volume"
  fi
  if [ -n "$volume_loop" ]; then
    losetup -d "$volume_loop" 2>/dev/null
    volume_loop=""
  fi
}

# Whether names that differ only in letter case are one file on the volume: on FAT and exFAT they
# are; ntfs-3g, like Linux, keeps them apart (Windows itself would not).
volume_folds_case() {
  [ "$volume_kind" = fat32 ] || [ "$volume_kind" = exfat ]
}
