#!/usr/bin/env bash
# Everything a newcomer needs to run every test: installs what is missing, builds, runs CTest (unit, page and
# e2e labels). Pass --asan to build and test under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
preset=default
[ "${1:-}" = "--asan" ] && preset=asan
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# Style and static checks of the change (see tools/lint.sh), against the build just configured.
build_dir=build
[ "$preset" = asan ] && build_dir=build-asan
LW_LINT_BUILD=$build_dir tools/lint.sh
ctest --preset "$preset" -j "$(nproc)" -L "unit|page"
# Each end-to-end test runs a whole desktop session (Xvfb, window manager, bus, web view processes); fewer at
# once keeps them from starving each other on a small machine.
ctest --preset "$preset" -j 4 -L e2e
