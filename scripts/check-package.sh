#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it with lintian
# (no error, no warning at the default level). Needs lintian (not installed by
# setup.sh: apt-get install lintian).
# Usage: check-package.sh [BUILD-FOLDER]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${KESTROW_BUILD_DIR:-$root/build}}"
command -v lintian >/dev/null || { echo "lintian is not installed" >&2; exit 77; }
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && rm -f kestrow_*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$build"/kestrow_*.deb)"
echo "$deb"
# Root runs are fine for reading a package; lintian only warns about them.
report="$(lintian --allow-root "$deb" 2>&1 || true)"
echo "$report"
if echo "$report" | grep -qE '^[EW]: '; then
    echo "lintian reports errors or warnings" >&2
    exit 1
fi
echo "lintian: no errors, no warnings"
