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
flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs tarvo-hwdb)
# The headers are C++11: a host on an older standard must still compile against them.
c++ -std=c++11 -Wall -Wextra -Werror "$source/consumer.cpp" $flags -o "$work/pc-host"
out2=$(LD_LIBRARY_PATH="$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir tarvo-hwdb)" "$work/pc-host" "$example")
echo "pkg-config host: $out2"
[[ $out == "$out2" ]]
# pkg-config and the installed header tell the same version.
header=$(sed -n 's/^#define TARVOHWDB_VERSION_STRING "\([^"]*\)".*/\1/p' \
  "$work/prefix/include/TarvoHwDb/Version.h")
[[ -n $header && $(PKG_CONFIG_PATH="$pcdir" pkg-config --modversion tarvo-hwdb) == "$header" ]]
[[ $out == "kc7x325t 2 INITIATOR missing 1" ]]
