#!/usr/bin/env bash
# Configures and builds the suite into build/; the ready program folder is build/bin.
# KESTROW_BUILD_TESTS=OFF builds the programs only (no tests, fuzz replays or
# benchmarks); a later build with it ON in the same folder adds them and
# reuses what was built. The build type is CMAKE_BUILD_TYPE when given, else
# the one the folder was configured with, else RelWithDebInfo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
type_option=()
if [ -n "${CMAKE_BUILD_TYPE:-}" ]; then
    type_option=(-DCMAKE_BUILD_TYPE="$CMAKE_BUILD_TYPE")
elif ! grep -qs '^CMAKE_BUILD_TYPE:STRING=.' "$build/CMakeCache.txt"; then
    type_option=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S "$root" -B "$build" -G Ninja "${type_option[@]}" -DKESTROW_BUILD_TESTS="${KESTROW_BUILD_TESTS:-ON}"
cmake --build "$build" --parallel "$(nproc)"
