#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and imports the installed package from there,
# with no help to find anything: the module holds the library and needs nothing beside it.
set -euo pipefail
build=$1 python=$2 package_dir=$3 example=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cd "$work"
PYTHONPATH="$work/prefix/$package_dir" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys, tarvo_hwdb as hw
assert hw.__file__.startswith(sys.argv[1]), hw.__file__
print(hw.open(sys.argv[2]).processors())' "$work/prefix" "$example"
