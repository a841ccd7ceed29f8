#!/usr/bin/env bash
# Fuzzes Kestrow's zip directory reader with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time: the zip engine's fuzzing
# script with its seeds (scripts/fuzz-zipengine.sh directory). Crashing
# inputs are left in the work folder (crash-*). Not run by CI.
#   scripts/fuzz-zip-directory.sh [seconds (default 60)] [work folder]
set -euo pipefail
exec "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/fuzz-zipengine.sh" directory "$@"
