#!/usr/bin/env bash
# Runs a test program with a small file system of its own: a tmpfs of the
# given size mounted at <build>/small-disk in a mount namespace of this run,
# named to the program in QFW_SMALL_DISK. Every file the Wine server opens
# for the program is opened by the server itself, so the server must see
# that file system too: the run has a Wine prefix of its own, whose server
# is started here, after the mount, and ended with the run.
#   on-small-disk.sh <build dir> <size> <command> [arguments...]
set -u
build=$1
size=$2
shift 2
export QFW_RUN_PREFIX=$build/wineprefix-small-disk
export QFW_SMALL_DISK=$build/small-disk
stop_server() {
  (source "$build/wine-env" && "$build/wine-root" "$QFW_WINESERVER" -k) >/dev/null 2>&1
}
mkdir -p "$QFW_SMALL_DISK"
# A server left by an earlier run sees that run's file system, not this one.
stop_server
exec unshare -m --propagation private bash -c '
  build=$1 size=$2
  shift 2
  if ! mount -t tmpfs -o "size=$size" qfw-small-disk "$QFW_SMALL_DISK"; then
    echo "on-small-disk: a tmpfs cannot be mounted at $QFW_SMALL_DISK" >&2
    exit 1
  fi
  # The prefix is made (once) and its server started inside the namespace.
  "$build/wine-run" cmd /c exit >/dev/null 2>&1
  "$@"
  status=$?
  (source "$build/wine-env" && "$build/wine-root" "$QFW_WINESERVER" -k) >/dev/null 2>&1
  exit $status' on-small-disk "$build" "$size" "$@"
