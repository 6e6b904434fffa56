#!/usr/bin/env bash
# Checks that every C++ source of the repository is as .clang-format writes it
# and every JavaScript source as .prettierrc.json writes it; prints the files
# that drift and exits 1. With --fix, rewrites them instead.
# Hand-aligned C++ tables are fenced with "// clang-format off" and "// clang-format on",
# JavaScript ones with a "// prettier-ignore" line before them.
# Prettier is the version pinned in package-lock.json (npm ci --ignore-scripts).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc')
mapfile -t scripts < <(git ls-files -- '*.js' '*.mjs' '*.cjs' '*.ts')
prettier=node_modules/.bin/prettier
if [ ! -x "$prettier" ]; then
  echo "check-format: $prettier is missing; run npm ci --ignore-scripts first" >&2
  exit 1
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  "$prettier" --log-level warn --write "${scripts[@]}"
  exit 0
fi
drift=()
for file in "${files[@]}"; do
  clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || drift+=("$file")
done
# --list-different prints each file that differs; an error (a file it cannot
# parse) fails the check too.
status=0
js_drift=$("$prettier" --list-different "${scripts[@]}") || status=$?
if [ -n "$js_drift" ]; then
  mapfile -t js_files <<<"$js_drift"
  drift+=("${js_files[@]}")
elif [ "$status" -ne 0 ]; then
  echo "check-format: prettier failed (status $status)" >&2
  exit 1
fi
if [ ${#drift[@]} -ne 0 ]; then
  echo "check-format: not as .clang-format or .prettierrc.json writes them (run tools/check-format.sh --fix):" >&2
  printf '  %s\n' "${drift[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} C++ and ${#scripts[@]} JavaScript files as .clang-format and .prettierrc.json write them"
