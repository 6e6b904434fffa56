#!/usr/bin/env bash
# Installs, as root with apt-get, every Debian package that the build, the tests,
# the benchmarks and the fuzzers need and that is missing. Returns at once when all
# are present.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libxerces-c-dev libboost-dev googletest libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev clang libclang-rt-14-dev clang-format python3 libxml2-utils
  # expat: the panel fuzzer reads every notification with it as well, as Firefox does.
  libexpat1-dev
  # The browser tests drive Debian's own Chromium and Firefox ESR; without recommends they bring no
  # desktop along.
  chromium firefox-esr)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root to install ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
