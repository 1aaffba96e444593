# Sourced by the scripts that run the shell and its helper processes in a session of their own.
# start_xvfb <work folder>: starts Xvfb on a free display number (it writes the number to the descriptor it is
# given), sets xvfb_pid, exports DISPLAY and hides any Wayland display.
start_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
}

# stop_processes <pid>...: ends each started process (empty entries are skipped) and waits for it.
stop_processes() {
  local pid
  for pid in "$@"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}
