#!/usr/bin/env bash
# Sets up, builds and starts Kestrow from the program folder. Only what the
# programs need is installed and built; scripts/test.sh adds the tests later
# in the same build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" base zipengine
build="${KESTROW_BUILD_DIR:-$root/build}"
# A build folder configured by scripts/test.sh keeps its tests: they are built
# already and cost nothing here.
tests=OFF
if grep -qs '^KESTROW_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt"; then tests=ON; fi
# A new folder gets an optimized build without debug information: the
# quickest way to the first window.
if [ -z "${CMAKE_BUILD_TYPE:-}" ] && ! grep -qs '^CMAKE_BUILD_TYPE:STRING=.' "$build/CMakeCache.txt"; then
    export CMAKE_BUILD_TYPE=Release
fi
KESTROW_BUILD_TESTS=$tests bash "$root/scripts/build.sh"
exec "$build/bin/kestrow" "$@"
