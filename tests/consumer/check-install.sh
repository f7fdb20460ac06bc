#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then builds and runs a host against it twice,
# through the CMake package and through pkg-config, as the README's Install section does: no
# LD_LIBRARY_PATH, the CMake host with the run path CMake gives it, the pkg-config host with
# -Wl,-rpath. The installed tool, its man page and its completion are there and the tool runs.
set -euo pipefail
build=$1 source=$2 example=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

cmake -S "$source" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
out=$("$work/cmake-host/consumer" "$example")
echo "cmake host: $out"

pcdir=$(dirname "$(find "$prefix" -name tarvo-hwdb.pc | head -n 1)")
# The .pc file finds its prefix from where it lies, except in a tree built for /usr (the Debian
# packages), where it names /usr: there the scratch prefix stands in for it.
pc=(env PKG_CONFIG_PATH="$pcdir" pkg-config)
grep -q '^prefix=${pcfiledir}/' "$pcdir/tarvo-hwdb.pc" || pc+=(--define-variable=prefix="$prefix")
flags=$("${pc[@]}" --cflags --libs tarvo-hwdb)
libdir=$("${pc[@]}" --variable=libdir tarvo-hwdb)
# The headers are C++11: a host on an older standard must still compile against them.
c++ -std=c++11 -Wall -Wextra -Werror "$source/consumer.cpp" $flags -Wl,-rpath,"$libdir" \
  -o "$work/pc-host"
out2=$("$work/pc-host" "$example")
echo "pkg-config host: $out2"
[[ $out == "$out2" ]]
# pkg-config and the installed header tell the same version.
header=$(sed -n 's/^#define TARVOHWDB_VERSION_STRING "\([^"]*\)".*/\1/p' \
  "$work/prefix/include/TarvoHwDb/Version.h")
[[ -n $header && $(PKG_CONFIG_PATH="$pcdir" pkg-config --modversion tarvo-hwdb) == "$header" ]]
[[ $out == "kc7x325t 2 INITIATOR missing 1" ]]

# The tool holds the library itself: it runs from the prefix as it is.
tool_out=$("$prefix/bin/tarvo-hwdb" params "$example" uart0 C_BAUDRATE --value)
echo "installed tool: $tool_out"
[[ $tool_out == 115200 ]]
for file in share/bash-completion/completions/tarvo-hwdb share/man/man1/tarvo-hwdb.1; do
  [[ -s $prefix/$file ]] || { echo "not installed: $file" >&2; exit 1; }
done
# The documents that --help and the man page name, where they name them.
for file in README.md checks.md lint.schema.json diff.schema.json gen-export.schema.json \
    gen-type-map.json gen-type-map.schema.json type-map.md lint-baseline.schema.json \
    lint-suppressions.schema.json where.schema.json; do
  [[ -s $prefix/share/doc/tarvo-hwdb/$file ]] || { echo "not installed: share/doc/tarvo-hwdb/$file" >&2; exit 1; }
done
docs=$(cd "$prefix/share/doc/tarvo-hwdb" && pwd -P)
"$prefix/bin/tarvo-hwdb" lint --help | grep -qF "$docs/checks.md" ||
  { echo "lint --help does not name $docs/checks.md" >&2; exit 1; }
echo "installed documents: $docs"
