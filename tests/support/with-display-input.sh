#!/usr/bin/env bash
# Runs a test program with a relay beside it that gives mouse input through
# the X display ($DISPLAY) with xdotool, for the kit's DisplayInput calls:
# the program writes each request into a folder named by QFW_DISPLAY_INPUT
# (request-<n>: xdotool's words), the relay runs it and answers (answer-<n>:
# "ok" or "failed"). Only pointer words and numbers are run.
#   with-display-input.sh <command> [arguments...]
set -u
if ! command -v xdotool >/dev/null; then
  echo "with-display-input: xdotool is missing (scripts/setup installs it)" >&2
  exit 1
fi
folder=$(mktemp -d /tmp/qfw-display-input.XXXXXX)

allowed() {
  local word
  for word in "$@"; do
    [[ $word =~ ^(mousemove|mousedown|mouseup|click|sleep|-?[0-9]+(\.[0-9]+)?)$ ]] || return 1
  done
}

relay() {
  local n=0 words verdict
  while :; do
    if [ -e "$folder/request-$n" ]; then
      read -r -a words <"$folder/request-$n"
      verdict=failed
      if allowed "${words[@]}" && xdotool "${words[@]}"; then
        verdict=ok
      fi
      echo "$verdict" >"$folder/answer-$n.draft"
      mv "$folder/answer-$n.draft" "$folder/answer-$n"
      n=$((n + 1))
    else
      sleep 0.02
    fi
  done
}

relay &
relay_pid=$!
QFW_DISPLAY_INPUT=$folder "$@"
status=$?
kill "$relay_pid" 2>/dev/null
wait "$relay_pid" 2>/dev/null
rm -rf "$folder"
exit $status
