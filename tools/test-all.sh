#!/usr/bin/env bash
# Checks the format of the C++ sources, then builds (warnings as errors) and runs
# the whole suite twice: a normal build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer in its own build tree, and
# plays a few hundred random sessions through its ac-host and random pages
# through its ac-host serve (tools/soak); then
# builds the libFuzzer harnesses of the codec and the browser-panel connector with
# clang (under the same sanitizers) and runs each for a fixed number of runs over
# the seed corpus in fuzz/corpus; the same for the frame path of ac-host serve.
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

# The panel kit's tests run under Node with the packages pinned in package-lock.json.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "test-all: Node.js 20 or later with npm is needed for the panel kit's tests (panel-kit/); install it first" >&2
  exit 1
fi
if ! node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 20 ? 0 : 1)'; then
  echo "test-all: Node.js $(node --version) is too old; the panel kit's tests need 20 or later" >&2
  exit 1
fi
echo "== the panel kit's pinned development packages"
(cd "$root" && npm ci --ignore-scripts --no-audit --no-fund)

echo "== format of the C++ and JavaScript sources"
bash "$root/tools/check-format.sh"
echo "== normal build"
run_suite release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAC_WERROR=ON
echo "== a host project that embeds the tree"
bash "$root/tools/check-embed.sh"
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DAC_SANITIZE=ON -DAC_BUILD_BENCHMARKS=OFF -DAC_WERROR=ON
echo "== soak of random sessions (the sanitizer build's ac-host)"
python3 "$root/tools/soak/test_checker.py"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  python3 "$root/tools/soak/soak.py" --host "$root/build/sanitize/tools/ac-host" \
  --sessions "${AC_SOAK_SESSIONS:-300}" --seed 1 --repeat-every 4 --failures "$root/build/soak-failures"
echo "== soak of random pages (the sanitizer build's ac-host serve)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  node "$root/tools/soak/pages.mjs" --host "$root/build/sanitize/tools/ac-host" \
  --seconds "${AC_SOAK_PAGE_SECONDS:-30}" --seed 1
echo "== libFuzzer harnesses (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
fuzz_runs=${AC_FUZZ_RUNS:-20000}
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAC_BUILD_FUZZERS=ON -DAC_SANITIZE=ON -DAC_BUILD_TESTS=OFF -DAC_BUILD_BENCHMARKS=OFF -DAC_WERROR=ON >/dev/null
cmake --build "$root/build/fuzz" -j "$jobs" --target decode_fuzzer roundtrip_fuzzer conversions_fuzzer panel_fuzzer \
  frame_fuzzer
for harness in decode_fuzzer roundtrip_fuzzer conversions_fuzzer panel_fuzzer frame_fuzzer; do
  # New inputs go to a scratch folder, so the seed corpus in the tree stays as it is.
  scratch=$(mktemp -d)
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$root/build/fuzz/fuzz/$harness" -runs="$fuzz_runs" -max_len=65536 -timeout=30 \
    -artifact_prefix="$root/build/fuzz/$harness-" "$scratch" "$root/fuzz/corpus"
  rm -rf "$scratch"
  echo "$harness: $fuzz_runs runs, no finding"
done
