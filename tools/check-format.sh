#!/usr/bin/env bash
# Checks that every C++ source of the repository is as .clang-format writes it;
# prints the files that drift and exits 1. With --fix, rewrites them instead.
# Hand-aligned tables are fenced with "// clang-format off" and "// clang-format on".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
drift=()
for file in "${files[@]}"; do
  clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || drift+=("$file")
done
if [ ${#drift[@]} -ne 0 ]; then
  echo "check-format: not as .clang-format writes them (run tools/check-format.sh --fix):" >&2
  printf '  %s\n' "${drift[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format writes them"
