#!/usr/bin/env bash
# Opens the shell on a fresh Debian 12 machine: installs what is missing, builds a demo build whose course
# address is http://localhost:5173, serves the demo course pages (demo/) there and runs the shell on them.
# The server stops when the shell ends. Without a display, or with --xvfb, the shell runs under Xvfb: the
# script waits for the page, saves a screenshot and ends the shell again.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib/session.sh

use_xvfb=0
case "${1:-}" in
  --xvfb) use_xvfb=1 ;;
  "") ;;
  *) echo "usage: tools/run.sh [--xvfb]" >&2; exit 2 ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): running under Xvfb."
  use_xvfb=1
fi

extra=(python3 dbus)
[ "$use_xvfb" = 1 ] && extra+=(xvfb xauth imagemagick)
tools/deps.sh --run-only "${extra[@]}"

build=build-demo
port=5173
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLANTERNWELL_APP_URL="http://localhost:$port" -DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF
cmake --build "$build" --target lanternwell

work=$(mktemp -d)
server_pid=""
session_pid=""
shell_pid=""
cleanup() {
  stop_processes "$shell_pid" "$server_pid" "$session_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The demo page requests loaded.txt when its load has finished; the server's request log shows it.
python3 -u -m http.server --bind 127.0.0.1 "$port" -d demo >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  grep -q "Serving HTTP" "$work/server.out" && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "Serving HTTP" "$work/server.out" || {
  cat "$work/server.log" >&2
  echo "cannot serve demo/ on 127.0.0.1:$port (is the port in use?)" >&2
  exit 1
}

# The shell's tray icon needs a session bus; a machine without one (a server, a container) gets a private bus
# for as long as the shell runs, and the run without a display gets Xvfb, from the shared session script.
session_args=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  session_args+=(--bus session)
fi
[ "$use_xvfb" = 1 ] && session_args+=(--xvfb)
if [ ${#session_args[@]} -gt 0 ]; then
  start_desktop_session "$work" "${session_args[@]}"
fi

if [ "$use_xvfb" = 0 ]; then
  echo "Serving demo/ on http://localhost:$port; quit the shell from its tray menu to stop."
  "$build/lanternwell" &
  shell_pid=$!
  wait "$shell_pid" || true
  shell_pid=""
  exit 0
fi

"$build/lanternwell" &
shell_pid=$!
for _ in $(seq 600); do
  grep -q "GET /loaded.txt" "$work/server.log" && break
  kill -0 "$shell_pid" 2>/dev/null || { echo "the shell ended before the page loaded" >&2; exit 1; }
  sleep 0.1
done
grep -q "GET /loaded.txt" "$work/server.log" || { echo "the page did not load within a minute" >&2; exit 1; }
# The desktop script runs right after the load has finished, and on a busy machine the first paint comes
# seconds later: until then the window shows only its background colour. Take the picture once the page shows.
sleep 1
for _ in $(seq 40); do
  import -display "$DISPLAY" -window root "$build/screenshot.png"
  [ "$(identify -format %k "$build/screenshot.png")" -gt 16 ] && break
  sleep 0.5
done
echo "The shell showed the demo course page; screenshot: $PWD/$build/screenshot.png"
