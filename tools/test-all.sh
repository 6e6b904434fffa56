#!/usr/bin/env bash
# Builds and runs the whole suite twice: a normal build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer in its own build tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${AC_JOBS:-$(nproc)}

bash "$root/tools/setup-debian.sh"

run_suite() {
  local tree=$1
  shift
  cmake -S "$root" -B "$root/build/$tree" -G Ninja "$@" >/dev/null
  cmake --build "$root/build/$tree" -j "$jobs"
  ctest --test-dir "$root/build/$tree" --output-on-failure -j "$jobs"
}

echo "== normal build"
run_suite release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DAC_SANITIZE=ON -DAC_BUILD_BENCHMARKS=OFF
