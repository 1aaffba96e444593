#!/usr/bin/env bash
# Start-up time and memory of the shell, measured in one run against a bare WebKitGTK window and against
# Chromium in app mode, all three on the demo course page served from 127.0.0.1:5173.
#
# Start-up is the time from starting the process to the first finished load, seen from outside: the demo page
# requests loaded.txt when its load event fires, and the local server timestamps that request. Memory is the
# PSS summed over every process involved (UI, web, network and helper processes) once the page has loaded.
# Every run starts with a fresh HOME; everything runs under Xvfb, on a private session bus, inside a private
# network namespace where only loopback is up.
#
# usage: bench/startup_memory.sh [--runs N] [--build DIR]   (defaults: 5 runs, build-demo)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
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

case "${LW_BENCH_STAGE:-}" in
  "")
    # Build outside the namespace, then measure inside it on a private session bus.
    if [ ! -x "$build/lanternwell" ]; then
      cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLANTERNWELL_APP_URL="http://localhost:$port" -DLANTERNWELL_BUILD_TESTS=OFF -DLANTERNWELL_BUILD_BENCH=OFF
      nice cmake --build "$build" --target lanternwell
    fi
    if [ ! "$build/bare_webkit" -nt "$repo/bench/bare_webkit.c" ]; then
      # shellcheck disable=SC2046
      cc -O2 -Wall -Wextra -Werror "$repo/bench/bare_webkit.c" -o "$build/bare_webkit" \
        $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
    fi
    exec env LW_BENCH_STAGE=netns "$repo/tests/support/netns-run" "$0" "${args[@]}"
    ;;
  netns)
    # A session bus without service activation, so that no candidate starts portals or other helpers on it.
    bus_config=$(mktemp)
    cat >"$bus_config" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    status=0
    env LW_BENCH_STAGE=measure dbus-run-session --config-file="$bus_config" -- "$0" "${args[@]}" || status=$?
    rm -f "$bus_config"
    exit "$status"
    ;;
esac

work=$(mktemp -d)
server_pid=""
xvfb_pid=""
cleanup() {
  for pid in "$server_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY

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

# Every process of a candidate: the descendants of its first process and every process of its session, which
# also takes in helpers that were handed to init.
members() {
  local root=$1 f line rest
  for f in /proc/[0-9]*/stat; do
    read -r line <"$f" 2>/dev/null || continue
    rest=${line##*) }
    # shellcheck disable=SC2086
    set -- $rest
    f=${f#/proc/}
    echo "${f%/stat} $2 $4"
  done | awk -v root="$root" '
    { parent[$1] = $2; session[$1] = $3 }
    END {
      in_set[root] = 1
      for (p in session) if (session[p] == root) in_set[p] = 1
      do {
        grown = 0
        for (p in parent) if (!(p in in_set) && (parent[p] in in_set)) { in_set[p] = 1; grown = 1 }
      } while (grown)
      for (p in in_set) if (p in parent) print p
    }'
}

pss_kib() {
  local total=0 pid kib
  for pid in "$@"; do
    kib=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}

# measure <name> <command...>: prints "<milliseconds to the beacon> <PSS KiB>".
measure() {
  local name=$1 home t0 t1 pid procs
  shift
  home=$(mktemp -d -p "$work" "$name.XXXX")
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
  chmod 700 "$home/run"
  : >"$work/beacon"
  t0=$(date +%s%N)
  # setsid gives the candidate a session of its own (it is not a group leader here, so it execs in place and
  # keeps this process id).
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/run setsid "$@" >"$home/log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    [ -s "$work/beacon" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$work/beacon" ]; then
    cat "$home/log" >&2
    echo "$name: the page did not load" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  t1=$(head -n1 "$work/beacon")
  # Let the load settle (the shell's desktop script runs right after it) before reading memory.
  sleep 2
  mapfile -t procs < <(members "$pid")
  echo "$(( (t1 - t0) / 1000000 )) $(pss_kib "${procs[@]}")"
  kill "${procs[@]}" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
  kill -KILL "${procs[@]}" 2>/dev/null || true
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
    result=$(measure "$name" "${cmd[@]}")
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
