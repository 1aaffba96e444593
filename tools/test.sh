#!/usr/bin/env bash
# Everything a newcomer needs to run every test: installs what is missing, builds, runs CTest (unit, page,
# install and e2e labels), a short run of every fuzz target (label fuzz, in a clang build of its own), and builds
# the Release tree besides. Pass --asan to build and test under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
preset=default
[ "${1:-}" = "--asan" ] && preset=asan
build_dir=build
[ "$preset" = asan ] && build_dir=build-asan
jobs=$(nproc)

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"

# The Release tree (the program alone, as a packager builds it: it must compile without a single warning) and
# the fuzz tree with its short runs need nothing of the tests below, so they run beside them, at the lowest
# priority: the end-to-end tests spend much of their time waiting on their desktops, and the compilers take
# what the tests leave. Their output is kept apart and shown when they are done.
side_log=$(mktemp)
trap 'rm -f "$side_log"' EXIT
(
  set -e
  renice -n 19 "$BASHPID" >/dev/null
  if [ "$preset" = default ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs"
  fi
  # Each fuzz target replays its seed corpus and tries a fixed number of new inputs, a few seconds each.
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz -j "$jobs"
) >"$side_log" 2>&1 &
side=$!

# Style and static checks of the change (see tools/lint.sh), against the build just configured.
status=0
LW_LINT_BUILD=$build_dir nice -n 5 tools/lint.sh || status=$?

# One run of every test, so the scheduler can fill the cores an end-to-end test leaves idle with the short
# ones. An end-to-end test counts as two processors (the shell and its web process), so at most half as many
# desktops as cores run at once. A test that fails counts as failed: none is run again.
if [ "$status" -eq 0 ]; then
  ctest --preset "$preset" -j "$jobs" -L "unit|page|install|e2e" || status=$?
fi

side_status=0
wait "$side" || side_status=$?
echo "--- Release build and fuzz runs ---"
cat "$side_log"
[ "$side_status" -eq 0 ] || status=$side_status
exit "$status"
