#!/bin/bash
# Small volumes for the full-disk tests of the dump filter.
#   small-volume.sh mount <dir> <size> [<dir> <size> ...]   a tmpfs of that size on each dir
#   small-volume.sh umount <dir> [<dir> ...]
# Mounting needs root (or sudo without a password); without it each dir is a plain folder with
# the file NOT_A_SMALL_VOLUME in it, and the tests that need the volume skip.
set -u
verb=$1
shift
run() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo -n "$@"; fi; }
case "$verb" in
  mount)
    while [ $# -ge 2 ]; do
      dir=$1 size=$2
      shift 2
      mkdir -p "$dir"
      mountpoint -q "$dir" && run umount "$dir" 2>/dev/null
      rm -rf "${dir:?}"/* 2>/dev/null
      if run mount -t tmpfs -o "size=$size" tmpfs "$dir" 2>/dev/null; then
        echo "mounted $size on $dir"
      else
        touch "$dir/NOT_A_SMALL_VOLUME"
        echo "cannot mount on $dir: the full-disk tests will skip"
      fi
    done
    ;;
  umount)
    for dir in "$@"; do
      mountpoint -q "$dir" && run umount "$dir"
      rm -rf "$dir"
    done
    ;;
esac
exit 0
