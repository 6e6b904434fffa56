#!/usr/bin/env bash
# The main job: builds the plug-in and the reference host, and plays the example scenario through the
# reference host.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/tools/setup-debian.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the session runs: the reference host, the plug-in and the stand-ins.
cmake --build "$root/build/release" -j "$(nproc)" --target ac-host
exec "$root/build/release/tools/ac-host" run --pretty "$root/examples/panel-session.jsonl"
