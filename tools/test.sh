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

# The Release tree (the program alone, as a packager builds it: it must compile without a single warning) and
# the fuzz tree with its short runs need nothing of the test tree, so they are built beside it and beside the
# tests, at the lowest priority: they take the cores that the build's last steps and the end-to-end tests'
# waiting leave idle. The two go side by side, so that neither's last single-threaded step holds up the other.
# Their output is kept apart and shown when they are done.
side_logs=$(mktemp -d)
trap 'rm -rf "$side_logs"' EXIT
side() {
  local name=$1
  shift
  (
    set -e
    renice -n 19 "$BASHPID" >/dev/null
    "$@"
  ) >"$side_logs/$name" 2>&1 &
  side_jobs+=("$name:$!")
}
side_jobs=()
release_tree() {
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs"
}
# Each fuzz target replays its seed corpus and tries a fixed number of new inputs, a few seconds each.
fuzz_tree() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz -j "$jobs"
}
[ "$preset" = default ] && side release release_tree
side fuzz fuzz_tree

# A step that fails skips the steps after it, but the trees beside still finish and are shown.
status=0
cmake --preset "$preset" >/dev/null || status=$?
[ "$status" -ne 0 ] || cmake --build --preset "$preset" -j "$jobs" || status=$?

# Style and static checks of the change (see tools/lint.sh), against the build just configured.
[ "$status" -ne 0 ] || LW_LINT_BUILD=$build_dir nice -n 5 tools/lint.sh || status=$?

# One run of every test, so the scheduler can fill the cores an end-to-end test leaves idle with the short
# ones. An end-to-end test counts as two processors (the shell and its web process), so at most half as many
# desktops as cores run at once. A test that fails counts as failed: none is run again.
if [ "$status" -eq 0 ]; then
  ctest --preset "$preset" -j "$jobs" -L "unit|page|install|e2e" || status=$?
fi

for job in "${side_jobs[@]}"; do
  name=${job%%:*}
  job_status=0
  wait "${job##*:}" || job_status=$?
  echo "--- $name tree ---"
  cat "$side_logs/$name"
  [ "$job_status" -eq 0 ] || status=$job_status
done
exit "$status"
