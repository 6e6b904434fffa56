#!/usr/bin/env bash
# A longer soak of random sessions, on demand: tools/soak.sh [SESSIONS] [SEED]
#
# Plays SESSIONS generated scenarios (2000 by default) from seed SEED (by default one
# drawn from the clock, printed) through the sanitizer build's ac-host, or the normal
# build's when there is no sanitizer build, and checks the invariants of
# tools/soak/soak.py. Failing sessions are kept under build/soak-failures/seed-N;
# tools/soak.sh 1 N plays one again. AC_SOAK_HOST names another ac-host.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sessions=${1:-2000}
seed=${2:-$(( $(date +%s) % 1000000 ))}
host=${AC_SOAK_HOST:-}
if [ -z "$host" ]; then
  for tree in sanitize release; do
    if [ -x "$root/build/$tree/tools/ac-host" ]; then
      host="$root/build/$tree/tools/ac-host"
      break
    fi
  done
fi
if [ -z "$host" ]; then
  echo "soak: no ac-host built; build build/sanitize or build/release first, or set AC_SOAK_HOST" >&2
  exit 2
fi
echo "soak: $sessions sessions from seed $seed with $host"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec python3 "$root/tools/soak/soak.py" --host "$host" --sessions "$sessions" --seed "$seed" \
  --failures "$root/build/soak-failures"
