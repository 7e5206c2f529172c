#!/usr/bin/env bash
# A test program killed as ctest kills one at its time limit (SIGKILL to its
# Wine process) takes the process it started with it.
#   check-process-job.sh <build dir>
set -u
build=$1
program=$build/bin/process_kit_tests.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/wine-run" "$program" --hold-child "Z:${work//\//\\}\\child" &
holder=$!
for _ in $(seq 600); do
  [ -s "$work/child" ] && break
  sleep 0.1
done
if [ ! -s "$work/child" ]; then
  echo "the test program named no child within a minute"
  kill -9 "$holder"
  exit 1
fi
child=$(tr -d '\r\n' <"$work/child")
kill -9 "$holder"
wait "$holder" 2>/dev/null
if ! "$build/wine-run" "$program" --gone "$child"; then
  echo "the child $child outlived the killed test program"
  exit 1
fi
echo "the child $child ended with the killed test program"
