#!/bin/sh
# The short run of one fuzz target: <program> <seed corpus> <work folder> <libFuzzer flags...>. New inputs go to
# <work folder>/new, emptied first so that every run starts from the committed seeds alone; the seed corpus in
# the source tree is only read. A crash, leak or time-out leaves its input as crash-*, leak-* or timeout-* in the
# work folder and fails the test.
set -eu
program=$1 seeds=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/new"
exec "$program" -seed=1 -print_final_stats=1 -artifact_prefix="$work/" "$@" "$work/new" "$seeds"
