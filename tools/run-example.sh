#!/usr/bin/env bash
# The main job: builds the plug-in and plays the example scenario through the
# reference host.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/tools/setup-debian.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" -j "$(nproc)"
if [ -x "$root/build/release/tools/ac-host" ]; then
  exec "$root/build/release/tools/ac-host" run --pretty "$root/examples/panel-session.jsonl"
fi
echo "Built the plug-in (build/release/libVadurUvizivozed.so) and the host-library stand-ins."
echo "The reference host ac-host is not part of this build yet; nothing to play."
