#!/usr/bin/env bash
# The tool (tools/) and the Python module (python/src/) reach the library's internals through one
# header, hwdb/DescriptionView.h, and no other header of hwdb/ or platform/.
#   check-seam.sh SOURCE_DIR
set -euo pipefail
cd "$1"
found=$(grep -rnE '#include "(hwdb|platform)/' tools python/src --include='*.cpp' --include='*.h' |
  grep -v '#include "hwdb/DescriptionView.h"' || true)
if [[ -n $found ]]; then
  echo "these reach past hwdb/DescriptionView.h:" >&2
  echo "$found" >&2
  exit 1
fi
echo "tools/ and python/src/ include only hwdb/DescriptionView.h of the internals"
