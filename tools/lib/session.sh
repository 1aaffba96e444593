# Sourced by the scripts that run the shell and its helper processes in a session of their own.
here_session=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# start_desktop_session <work folder> <desktop-session options>...: starts tools/lib/desktop-session in the
# background, sets session_pid, and exports the DISPLAY and DBUS_SESSION_BUS_ADDRESS it reports (hiding any
# Wayland display when it started Xvfb). Stopping session_pid stops the whole session.
start_desktop_session() {
  local work=$1 name value
  shift
  mkfifo "$work/session"
  "$here_session/desktop-session" "$@" >"$work/session" &
  session_pid=$!
  while IFS='=' read -r name value; do
    case "$name" in
      READY) break ;;
      DISPLAY) export DISPLAY=$value; unset WAYLAND_DISPLAY ;;
      DBUS_SESSION_BUS_ADDRESS) export DBUS_SESSION_BUS_ADDRESS=$value ;;
    esac
  done <"$work/session"
  [ "${name:-}" = READY ] || { echo "the desktop session did not start" >&2; exit 1; }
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
