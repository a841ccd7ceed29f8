#!/usr/bin/env bash
# Configures and builds the suite into build/; the ready program folder is build/bin.
# KESTROW_BUILD_TESTS=OFF builds the programs only (no tests, fuzz replays or
# benchmarks); a later build with it ON in the same folder adds them and
# reuses what was built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
      -DKESTROW_BUILD_TESTS="${KESTROW_BUILD_TESTS:-ON}"
cmake --build "$build" --parallel "$(nproc)"
