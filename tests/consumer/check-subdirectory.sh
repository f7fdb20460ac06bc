#!/usr/bin/env bash
# Builds the host of subdirectory/, which adds the source tree with add_subdirectory, and runs
# it: the library builds alone, and the host gets the same answers as an installed one.
set -euo pipefail
source=$1 host=$2 example=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$host" -B "$work" -DTARVOHWDB_SOURCE_DIR="$source" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work" -j 4 >/dev/null
# Only the library and the host were made: no tool, example, module or test. Target names only:
# the listing also names object files by their path, and a checkout may well be called tarvo-hwdb.
if cmake --build "$work" --target help |
  grep -E '^\.\.\. (tarvo-hwdb|hwdb-example|_tarvo_hwdb|tarvohwdb_tests)( |$)'; then
  echo "targets beyond the library were configured" >&2
  exit 1
fi
out=$("$work/consumer" "$example")
echo "add_subdirectory host: $out"
[[ $out == "kc7x325t 2 INITIATOR missing 1" ]]
