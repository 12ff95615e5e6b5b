#!/bin/sh
# Runs "quorvel convert IN DIR/out.pdf" with DIR a file system of its own in a private mount
# namespace: read-only (ro) or nearly no room (full), so that a save meets the system's refusal.
# Prints "skip:" and exits 0 where such a mount cannot be made (not root, no namespaces).
#   save_on_mount.sh ro|full QUORVEL IN DIR
mode=$1 quorvel=$2 in=$3 dir=$4
case $mode in
  ro) options=ro,size=64k ;;
  full) options=size=4k ;;
  *) echo "usage: save_on_mount.sh ro|full QUORVEL IN DIR" >&2; exit 2 ;;
esac
mkdir -p "$dir" || exit 2
unshare -m sh -c "mount -t tmpfs -o $options none '$dir'" 2>/dev/null || { echo "skip: no private mount here"; exit 0; }
exec unshare -m sh -c "mount -t tmpfs -o $options none '$dir' && exec '$quorvel' convert '$in' '$dir/out.pdf'"
