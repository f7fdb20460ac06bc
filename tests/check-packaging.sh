#!/usr/bin/env bash
# The Debian packaging agrees with the tree: debian/changelog's version is the project's, and
# the symbols file lists exactly the exported names, so that the package build (which fails on
# any difference between the symbols file and the library) never finds it out first.
set -euo pipefail
source=$1 version=$2
status=0

changelog=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$source/debian/changelog")
upstream=${changelog#*:}
upstream=${upstream%-*}
if [[ $upstream != "$version" ]]; then
  echo "debian/changelog is at $changelog, the project at $version: add a changelog entry" >&2
  status=1
fi

# Names in the symbols file, demangled as exported-symbols.txt holds them; the version node
# itself is no name of the library.
symbols=$(sed -n 's/^ (c++)"\(.*\)@TARVOHWDB_[0-9]*" .*/\1/p' "$source/debian/libtarvohwdb1.symbols" |
  LC_ALL=C sort -u)
if ! diff -u --label tests/exported-symbols.txt --label debian/libtarvohwdb1.symbols \
  "$source/tests/exported-symbols.txt" <(printf '%s\n' "$symbols"); then
  echo "debian/libtarvohwdb1.symbols and tests/exported-symbols.txt differ: a new name goes into" >&2
  echo "both, in the symbols file as (c++)\"NAME@TARVOHWDB_1\" with the version that adds it" >&2
  status=1
fi
exit $status
