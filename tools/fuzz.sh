#!/usr/bin/env bash
# A long run of one fuzz target: tools/fuzz.sh <target> [seconds] [libFuzzer flags...]. Builds the fuzz preset
# (clang 16, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in build-fuzz/, then fuzzes from the
# committed seeds and from what earlier long runs found, which build-fuzz/fuzz/long/<target>/corpus keeps.
# A crash, leak or time-out stops the run and leaves its input in build-fuzz/fuzz/long/<target>/, where the logs
# of -jobs=N runs go too.
# Without a target it lists the targets.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=$(ls fuzz/corpus)
if [ $# -eq 0 ] || ! grep -qx "$1" <<<"$targets"; then
  echo "usage: tools/fuzz.sh <target> [seconds] [libFuzzer flags...]; targets:" $targets >&2
  exit 2
fi
target=$1
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target"
long=build-fuzz/fuzz/long/$target
mkdir -p "$long/corpus"
# Reports name functions and lines only with a symbolizer.
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
read -r -a options < "build-fuzz/fuzz/$target.options"
root=$PWD
# The run's own files (with -jobs, a log for each job) land in its folder, not in the source tree.
cd "$long"
# An input that takes more than ten seconds counts as a hang; flags given here come later and win.
exec "$root/build-fuzz/fuzz/$target" -timeout=10 "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$root/$long/" "$@" "$root/$long/corpus" "$root/fuzz/corpus/$target"
