#!/bin/bash
# Checks that every include between the folders of src/ points down the layers:
#   api > file > engine > channel > pattern, io > core > platform
# A folder may include itself and any folder of a lower rank. Prints each upward include and
# fails when there is one.
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
declare -A rank=([platform]=0 [core]=1 [pattern]=2 [io]=2 [channel]=3 [engine]=4 [file]=5 [api]=6)
bad=0
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"${line#*:}")
  from=$(basename "$(dirname "$file")")
  [[ -n ${rank[$from]+x} && -n ${rank[$target]+x} ]] || continue
  if [[ $from != "$target" && ${rank[$target]} -ge ${rank[$from]} ]]; then
    echo "upward include: $file includes $target/"
    bad=1
  fi
done < <(grep -rHE '^#include "[a-z_]+/' "$src" --include='*.h' --include='*.cpp' --include='*.inc')
[[ $bad == 0 ]] && echo "includes point down"
exit $bad
