#!/usr/bin/env bash
# Serves the sample asset panel live: sets up, builds only the reference host, and
# runs `ac-host serve` on 127.0.0.1. Open the URL it prints; Ctrl-C stops it.
# Files that the panel writes (clips, sidecars, rough cuts) land in build/panel-work.
# Extra arguments go to `ac-host serve` (for example --port 8080 or --record FILE).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/tools/setup-debian.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" --target ac-host -j "${AC_JOBS:-$(nproc)}"
mkdir -p "$root/build/panel-work"
exec "$root/build/release/tools/ac-host" serve --workdir "$root/build/panel-work" "$@"
