#!/usr/bin/env bash
# Start-up time and memory of the shell, measured in one run against a bare WebKitGTK window and against
# Chromium in app mode, all three on the demo course page served from 127.0.0.1:5173.
#
# Start-up is the time from starting the process to the first finished load, seen from outside: the demo page
# requests loaded.txt when its load event fires, and the local server timestamps that request. Memory is the
# PSS summed over every process involved (UI, web, network and helper processes) once the page has loaded.
# Every run starts with a fresh HOME and a session bus of its own; everything runs under Xvfb, inside a
# private network namespace where only loopback is up.
#
# usage: bench/startup_memory.sh [--runs N] [--build DIR]   (defaults: 5 runs, build-demo)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/tools/lib/session.sh"
runs=5
build=$repo/build-demo
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:?}; shift 2 ;;
    --build) build=$(realpath -m "${2:?}"); shift 2 ;;
    *) echo "usage: bench/startup_memory.sh [--runs N] [--build DIR]" >&2; exit 2 ;;
  esac
done
case "$runs" in ''|*[!0-9]*|0) echo "--runs needs a positive whole number" >&2; exit 2 ;; esac
port=5173

if [ -z "${LW_BENCH_STAGE:-}" ]; then
  # Build outside the namespace (brought up to date on every run), then measure inside it.
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLANTERNWELL_APP_URL="http://localhost:$port" -DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF
  fi
  nice cmake --build "$build" --target lanternwell
  if [ ! "$build/bare_webkit" -nt "$repo/bench/bare_webkit.c" ]; then
    # shellcheck disable=SC2046
    cc -O2 -Wall -Wextra -Werror "$repo/bench/bare_webkit.c" -o "$build/bare_webkit" \
      $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
  fi
  exec env LW_BENCH_STAGE=measure "$repo/tests/support/netns-run" "$0" "${args[@]}"
fi

work=$(mktemp -d)
server_pid=""
session_pid=""
cleanup() {
  stop_processes "$server_pid" "$session_pid"
  rm -rf "$work"
}
trap cleanup EXIT

start_desktop_session "$work" --xvfb

# The demo pages, and a timestamp in the beacon file for every request of loaded.txt.
python3 -u - "$repo/demo" "$work/beacon" "$port" >"$work/server.out" 2>&1 <<'EOF' &
import functools, http.server, sys, time
root, beacon, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/loaded.txt"):
            with open(beacon, "a") as out:
                out.write(f"{time.time_ns()}\n")
        super().do_GET()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=root))
print("serving", flush=True)
server.serve_forever()
EOF
server_pid=$!
for _ in $(seq 100); do
  grep -q serving "$work/server.out" && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q serving "$work/server.out" || { cat "$work/server.out" >&2; echo "cannot serve on $port" >&2; exit 1; }

# involved <pid> <home>: the PSS in KiB summed over every process of a candidate, then those processes' ids.
# A candidate's processes are the descendants of its first process, every process of its session, and every
# process that runs with its HOME, which also takes in helpers that start sessions of their own and are handed
# to init (Chromium's crash handlers).
involved() {
  python3 - "$1" "$2" <<'EOF'
import os, sys
root, home = int(sys.argv[1]), sys.argv[2].encode()
parent, session, mine = {}, {}, set()
for name in os.listdir("/proc"):
    if not name.isdigit():
        continue
    pid = int(name)
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            fields = f.read().rsplit(b")", 1)[1].split()
        with open(f"/proc/{pid}/environ", "rb") as f:
            environ = f.read().split(b"\0")
    except OSError:
        continue
    parent[pid], session[pid] = int(fields[1]), int(fields[3])
    if pid == root or session[pid] == root or b"HOME=" + home in environ:
        mine.add(pid)
grown = True
while grown:
    grown = False
    for pid, ppid in parent.items():
        if pid not in mine and ppid in mine:
            mine.add(pid)
            grown = True
total = 0
for pid in mine:
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
    except OSError:
        pass
print(total, *sorted(mine))
EOF
}

# measure <name> <command...>: prints "<milliseconds to the beacon> <PSS KiB>".
measure() {
  local name=$1 home t0 t1 pid bus_pid address found
  shift
  home=$(mktemp -d -p "$work" "$name.XXXX")
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
  chmod 700 "$home/run"
  # Each run gets a session bus of its own (the shell's tray needs one) that starts no services on demand, so
  # that no candidate starts portals or other helpers, and nothing a run leaves on a bus can hold up the next.
  XDG_RUNTIME_DIR=$home/run "$repo/tools/lib/desktop-session" --bus private >"$home/bus" 2>/dev/null &
  bus_pid=$!
  for _ in $(seq 100); do
    grep -qx READY "$home/bus" && break
    sleep 0.05
  done
  address=$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' "$home/bus")
  : >"$work/beacon"
  t0=$(date +%s%N)
  # setsid gives the candidate a session of its own (it is not a group leader here, so it execs in place and
  # keeps this process id).
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run DBUS_SESSION_BUS_ADDRESS=$address setsid "$@" >"$home/log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    [ -s "$work/beacon" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$work/beacon" ]; then
    t1=$(head -n1 "$work/beacon")
    # Let the load settle (the shell's desktop script runs right after it) before reading memory.
    sleep 2
  fi
  read -r -a found < <(involved "$pid" "$home")
  if [ -n "${t1:-}" ]; then
    echo "$(( (t1 - t0) / 1000000 )) ${found[0]}"
  elif kill -0 "$pid" 2>/dev/null; then
    echo "$name: the page did not load within 30 s; trying again" >&2
  else
    cat "$home/log" >&2
    echo "$name: ended before the page loaded" >&2
  fi
  kill "${found[@]:1}" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
  kill -KILL "${found[@]:1}" 2>/dev/null || true
  kill "$bus_pid" 2>/dev/null || true
  wait "$bus_pid" 2>/dev/null || true
  [ -n "${t1:-}" ]
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

url="http://localhost:$port/index.html"
names=(shell bare chromium)
# candidate <name>: the command of one candidate, in the array cmd. Chromium keeps its profile in the run's
# fresh HOME. Everything runs as root in the namespace, where Chromium refuses its sandbox.
candidate() {
  case "$1" in
    shell) cmd=("$build/lanternwell") ;;
    bare) cmd=("$build/bare_webkit" "$url") ;;
    chromium) cmd=(chromium "--app=$url" --no-first-run --no-default-browser-check --no-sandbox
      --password-store=basic --window-size=1400,900
      "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1") ;;
  esac
}

for run in $(seq "$runs"); do
  for name in "${names[@]}"; do
    candidate "$name"
    # A start that never gets to the page (Chromium's now and then stalls before its first window under
    # load) is counted and tried again, at most twice.
    for attempt in 1 2 3; do
      result=$(measure "$name" "${cmd[@]}") && break
      echo "$name" >>"$work/stalled"
      [ "$attempt" = 3 ] && { echo "$name did not load the page in three attempts" >&2; exit 1; }
    done
    echo "$result" >>"$work/$name.results"
    echo "run $run/$runs $name: ${result% *} ms, $(( ${result#* } / 1024 )) MiB" >&2
  done
done

declare -A ms mib
for name in "${names[@]}"; do
  ms[$name]=$(cut -d' ' -f1 "$work/$name.results" | median)
  mib[$name]=$(cut -d' ' -f2 "$work/$name.results" | median | awk '{ printf "%.1f", $1 / 1024 }')
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v limit="$2" -v strict="$3" 'BEGIN { print ((strict ? r < limit : r <= limit) ? "met" : "not met") }'; }

printf '\nMedians of %d runs, demo course page, Xvfb, fresh HOME per run\n\n' "$runs"
printf '| %-22s | %14s | %12s |\n' "" "start-up (ms)" "PSS (MiB)"
printf '|%s|%s|%s|\n' "------------------------" "----------------" "--------------"
printf '| %-22s | %14s | %12s |\n' "shell (demo build)" "${ms[shell]}" "${mib[shell]}"
printf '| %-22s | %14s | %12s |\n' "bare WebKitGTK window" "${ms[bare]}" "${mib[bare]}"
printf '| %-22s | %14s | %12s |\n' "chromium --app" "${ms[chromium]}" "${mib[chromium]}"
echo
r=$(ratio "${ms[shell]}" "${ms[bare]}");        echo "start-up shell/bare     $r  (target <= 1.20: $(verdict "$r" 1.2 0))"
r=$(ratio "${ms[shell]}" "${ms[chromium]}");    echo "start-up shell/chromium $r  (target <  1.00: $(verdict "$r" 1 1))"
r=$(ratio "${mib[shell]}" "${mib[bare]}");      echo "memory   shell/bare     $r  (target <= 1.10: $(verdict "$r" 1.1 0))"
r=$(ratio "${mib[shell]}" "${mib[chromium]}");  echo "memory   shell/chromium $r  (target <= 0.70: $(verdict "$r" 0.7 0))"
if [ -s "$work/stalled" ]; then
  echo
  echo "Starts that stalled before the page and were tried again (not in the medians):"
  sort "$work/stalled" | uniq -c | awk '{ print "  " $2 ": " $1 }'
fi
