#!/usr/bin/env bash
# Sets up, builds and starts Kestrow from the program folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec "${KESTROW_BUILD_DIR:-$root/build}/bin/kestrow" "$@"
