#!/usr/bin/env bash
# Builds examples/embed, a host project that adds this tree with add_subdirectory,
# with GoogleTest, Google Benchmark and nlohmann-json hidden from CMake, so that a
# host needs only Xerces-C and Boost to build the plug-in from source; then runs it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree="$root/build/embed"
cmake -S "$root/examples/embed" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON >/dev/null
cmake --build "$tree" -j "${AC_JOBS:-$(nproc)}"
"$tree/embedding-host" >/dev/null
echo "embed: a host project built the plug-in with add_subdirectory and ran it"
