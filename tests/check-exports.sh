#!/usr/bin/env bash
# The shared object exports exactly the names listed in exported-symbols.txt: an accidental
# export, or a lost one, fails. Regenerate the list with --update after a deliberate change.
set -euo pipefail
lib=$1 list=$2
actual=$(nm -D --defined-only "$lib" | awk '$2 != "A" {print $3}' | sed 's/@@.*//' | c++filt | LC_ALL=C sort -u)
if [[ ${3:-} == --update ]]; then
  printf '%s\n' "$actual" >"$list"
  exit 0
fi
if ! diff -u "$list" <(printf '%s\n' "$actual"); then
  echo "exported names differ from $list (rerun with --update if that is intended)" >&2
  exit 1
fi
stray=$(printf '%s\n' "$actual" | grep -v -E '^((typeinfo|typeinfo name|vtable) for )?TarvoHwDb::' || true)
if [[ -n $stray ]]; then
  echo "names outside the library's namespace are exported:" >&2
  printf '%s\n' "$stray" >&2
  exit 1
fi
