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
ctest --preset "$preset" -j "$(nproc)"
