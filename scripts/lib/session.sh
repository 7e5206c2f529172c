# One Xvfb display and one persistent Wine server for a run of programs.

qfw_start_xvfb() {
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    QFW_XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && return 0
      sleep 0.1
    done
    kill "$QFW_XVFB_PID" 2>/dev/null || true
  done
  echo "could not start Xvfb" >&2
  return 1
}

qfw_stop_xvfb() {
  [ -n "${QFW_XVFB_PID:-}" ] && kill "$QFW_XVFB_PID" 2>/dev/null || true
}

# The Wine prefix that the build's programs run in: the build's own, or
# QFW_RUN_PREFIX where a script gives its runs one of their own (the
# benchmarks, so that they never meet the tests' processes, mutexes,
# shared tables or catalog).
qfw_prefix() {
  (source "$1/wine-env" && echo "$WINEPREFIX")
}

# One Wine server serves every run of a prefix at once: each run marks
# itself in <prefix>.runs while it uses the server, and the last to end ends
# the server, so that no run ends the programs of another. The marks are
# made and looked at under a lock that the Wine processes must not inherit
# (9>&-), or the server would hold it for its life.
qfw_start_wine() {
  local build=$1 prefix
  prefix=$(qfw_prefix "$build")
  mkdir -p "$prefix.runs"
  (
    flock 9
    touch "$prefix.runs/$$"
    # The build's wine-run wrapper makes the prefix; the server is the one
    # of the build's Wine, in the Wine root where there is one.
    "$build/wine-run" cmd /c exit >/dev/null 2>&1 9>&- || true
    (source "$build/wine-env" && "$build/wine-root" "$QFW_WINESERVER" -p 2>/dev/null) 9>&- || true
  ) 9>"$prefix.runs.lock"
}

qfw_stop_wine() {
  local build=$1 prefix mark
  prefix=$(qfw_prefix "$build")
  [ -d "$prefix.runs" ] || return 0
  (
    flock 9
    rm -f "$prefix.runs/$$"
    for mark in "$prefix.runs"/*; do
      [ -e "$mark" ] || continue
      # A run that was killed leaves its mark behind.
      kill -0 "${mark##*/}" 2>/dev/null && exit 0
      rm -f "$mark"
    done
    (source "$build/wine-env" && "$build/wine-root" "$QFW_WINESERVER" -k 2>/dev/null) 9>&- || true
  ) 9>"$prefix.runs.lock"
}
