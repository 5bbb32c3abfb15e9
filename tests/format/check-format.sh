#!/usr/bin/env bash
# Lists the C++ files of the tree that clang-format would change; fails when there are any.
set -u
format=${1:-clang-format}
bad=0
while IFS= read -r -d '' f; do
  if ! "$format" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done < <(find src tools tests bench fuzz trakbox -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)
exit $bad
