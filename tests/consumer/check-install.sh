#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then builds and runs a host against it twice:
# through the CMake package and through pkg-config.
set -euo pipefail
build=$1 source=$2 example=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$source" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
out=$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake-host/consumer" "$example")
echo "cmake host: $out"

pcdir=$(dirname "$(find "$work/prefix" -name tarvo-hwdb.pc | head -n 1)")
# The .pc file finds its prefix from where it lies, except in a tree built for /usr (the Debian
# packages), where it names /usr: there the scratch prefix stands in for it.
pc=(env PKG_CONFIG_PATH="$pcdir" pkg-config)
grep -q '^prefix=${pcfiledir}/' "$pcdir/tarvo-hwdb.pc" || pc+=(--define-variable=prefix="$work/prefix")
flags=$("${pc[@]}" --cflags --libs tarvo-hwdb)
# The headers are C++11: a host on an older standard must still compile against them.
c++ -std=c++11 -Wall -Wextra -Werror "$source/consumer.cpp" $flags -o "$work/pc-host"
out2=$(LD_LIBRARY_PATH="$("${pc[@]}" --variable=libdir tarvo-hwdb)" "$work/pc-host" "$example")
echo "pkg-config host: $out2"
[[ $out == "$out2" ]]
[[ $out == "kc7x325t 2 INITIATOR missing 1" ]]
