#!/usr/bin/env bash
# Checks that every tracked .cpp and .h file is formatted as the
# repository's .clang-format says; lists the files that are not and exits 1.
# Usage: check-format.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format-14 is not installed (bash scripts/deps.sh)" >&2
  exit 1
fi
# One clang-format run per batch of files; each unformatted place is
# reported as "FILE:LINE:COLUMN: error: code should be clang-formatted".
# Outside a git checkout (a source archive) every .cpp and .h file counts.
list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
  else
    find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0'
  fi
}
report=$(list_sources |
         xargs -0 "$format" --dry-run --Werror --ferror-limit=1 2>&1 >/dev/null || true)
mapfile -t bad < <(sed -n -E 's/^(.*):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' \
                     <<<"$report" | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} file(s) not formatted (clang-format -i FILE):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
# Anything else clang-format said (a file it could not read) is a failure too.
if grep -q . <<<"$report"; then
  echo "$report" >&2
  exit 1
fi
echo "check-format: every tracked .cpp and .h file is formatted"
