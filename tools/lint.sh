#!/usr/bin/env bash
# Style and static checks of a change: clang-format and clang-tidy (the bugprone and performance checks of
# .clang-tidy) on the C++ lines it touches. A change is what differs from the base commit: $LW_LINT_BASE,
# else where the branch left main (or origin/main), else HEAD (what is not committed yet). --all runs clang-tidy
# over every source instead. Needs a configured build (build/compile_commands.json, or $LW_LINT_BUILD).
#
# The tree is not formatted as a whole (that would rewrite lines of every open branch); the check holds each
# change to the style instead.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${LW_LINT_BUILD:-build}
all=0
case "${1:-}" in
  --all) all=1 ;;
  "") ;;
  *) echo "usage: tools/lint.sh [--all]" >&2; exit 2 ;;
esac

for tool in clang-format-14 git-clang-format-14 clang-tidy-16; do
  command -v "$tool" >/dev/null || { echo "lint: $tool is missing (tools/deps.sh installs it)" >&2; exit 1; }
done
[ -f "$build/compile_commands.json" ] || { echo "lint: no $build/compile_commands.json; configure first" >&2; exit 1; }

base=${LW_LINT_BASE:-}
if [ -z "$base" ]; then
  for branch in main origin/main; do
    if git rev-parse -q --verify "$branch^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$branch") && break
    fi
  done
fi
base=${base:-HEAD}
echo "lint: checking the change since $(git rev-parse --short "$base")"

status=0
format=$(git-clang-format-14 --binary clang-format-14 --diff --extensions cpp,hpp,c,h "$base" -- . 2>&1) || true
case "$format" in
  ""|"no modified files to format"|"clang-format did not modify any files") ;;
  *)
    echo "$format"
    echo "lint: the lines above do not follow .clang-format (git-clang-format-14 $base formats them)" >&2
    status=1
    ;;
esac

# clang 16 names C++23 c++2b, and libstdc++ 12's <expected> looks for the C++20 value of __cpp_concepts, which
# clang 16 does not report yet; g++'s -Werror is left out so that clang's own warnings do not stop the checks.
tidy_db=$(mktemp -d)
trap 'rm -rf "$tidy_db"' EXIT
# A batched build compiles generated files that include several sources each; clang-tidy wants an entry per
# source, so each batch's command is given to every file it includes.
python3 - "$build/compile_commands.json" "$tidy_db/compile_commands.json" <<'PY'
import json, re, sys
entries = []
for entry in json.load(open(sys.argv[1])):
    if re.search(r"/Unity/unity_[0-9]+_cxx\.cxx$", entry["file"]):
        for source in re.findall(r'^#include "([^"]+)"$', open(entry["file"]).read(), re.M):
            entries.append(dict(entry, file=source, command=entry["command"].replace(entry["file"], source)))
    else:
        entries.append(entry)
for entry in entries:
    entry["command"] = entry["command"].replace("-std=c++23", "-std=c++2b").replace(" -Werror ", " ")
json.dump(entries, open(sys.argv[2], "w"))
PY
if [ "$all" = 1 ]; then
  run-clang-tidy-16 -p "$tidy_db" -j "$(nproc)" -quiet -extra-arg=-D__cpp_concepts=202002L \
    -header-filter="^$repo/(src|tests|tools|bench)/" "^$repo/(src|tests|tools|bench)/" >"$tidy_db/tidy.log" 2>&1 || true
else
  # Only the lines the change touches count, as for the format check.
  git diff -U0 "$base" -- '*.cpp' '*.c' |
    clang-tidy-diff-16.py -clang-tidy-binary "$(command -v clang-tidy-16)" -p1 -path "$tidy_db" -j "$(nproc)" \
      -quiet -iregex '.*\.(cpp|c)' -extra-arg=-D__cpp_concepts=202002L >"$tidy_db/tidy.log" 2>&1 || true
fi
if grep -qE "(warning|error): " "$tidy_db/tidy.log"; then
  grep -vE "^(Suppressed|Use -header-filter|[0-9]+ warnings?( and [0-9]+ errors?)? generated|clang-tidy-16 |Running clang-tidy|Enabled checks)" \
    "$tidy_db/tidy.log" >&2 || true
  echo "lint: clang-tidy found problems" >&2
  status=1
fi
[ "$status" = 0 ] && echo "lint: clean"
exit "$status"
