#!/usr/bin/env bash
# The build's Wine commands print nothing of their own when nothing failed:
# a Wine server started with no display and no user runtime folder, as in
# the build's steps and under scripts/run, used to print an error about the
# runtime folder at every start. Runs a program in a prefix of its own, so
# that its server is started here and not borrowed from the test run.
#   check-quiet-wine.sh <build dir>
set -u
build=$1
scratch=$(mktemp -d "$build/quiet-wine.XXXXXX")
export QFW_RUN_PREFIX=$scratch/prefix
stop_server() {
  (source "$build/wine-env" && "$build/wine-root" "$QFW_WINESERVER" -k) >/dev/null 2>&1
}
trap 'stop_server; rm -rf "$scratch"' EXIT

# The prefix is made by the first command and its server ended, so that the
# command under test starts a server of its own.
env -u DISPLAY -u XDG_RUNTIME_DIR "$build/wine-run" cmd /c exit >/dev/null 2>&1
stop_server
env -u DISPLAY -u XDG_RUNTIME_DIR "$build/wine-run" cmd /c exit >"$scratch/out" 2>"$scratch/err"
status=$?
stop_server
if [ "$status" -ne 0 ]; then
  echo "cmd /c exit under the build's Wine ended with $status"
  exit 1
fi
if [ -s "$scratch/err" ] || [ -s "$scratch/out" ]; then
  echo "the build's Wine printed, where nothing failed:"
  cat "$scratch/out" "$scratch/err"
  exit 1
fi
