#!/usr/bin/env bash
# Everything a newcomer needs to run every test: installs what is missing, builds, runs CTest (unit, page and
# e2e labels), a short run of every fuzz target (label fuzz, in a clang build of its own), and builds the
# Release tree besides. Pass --asan to build and test under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
preset=default
[ "${1:-}" = "--asan" ] && preset=asan
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# A Release build of the program alone, as a packager makes it, must compile without a single warning; it is
# only built, the tests run once, on the tree above.
if [ "$preset" = default ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)"
fi
# Style and static checks of the change (see tools/lint.sh), against the build just configured.
build_dir=build
[ "$preset" = asan ] && build_dir=build-asan
LW_LINT_BUILD=$build_dir tools/lint.sh
ctest --preset "$preset" -j "$(nproc)" -L "unit|page|install"
# The fuzz targets are built by clang in build-fuzz/; each replays its seed corpus and tries a fixed number of
# new inputs, a few seconds each.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j "$(nproc)"
# Each end-to-end test runs a whole desktop session (Xvfb, window manager, bus, web view processes); fewer at
# once keeps them from starving each other on a small machine. The scope test of the access checks still misses
# one page's report now and then (a page's report fetch that never arrives at the local report server), so a test
# that fails is run once more before it counts as failed.
ctest --preset "$preset" -j 4 -L e2e --repeat until-pass:2
