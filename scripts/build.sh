#!/usr/bin/env bash
# Configures and builds into build/ (or $VERMATA_BUILD_DIR): everything, or
# only the targets named on the command line (for example: vermata).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VERMATA_BUILD_DIR:-$root/build}"
# Tests, benchmarks and fuzz replays are configured unless VERMATA_BUILD_TESTING=OFF.
# ccache, when installed, is used; with the checkout's parent as its base
# folder, several checkouts share what it keeps.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=true
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING="${VERMATA_BUILD_TESTING:-ON}" "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
