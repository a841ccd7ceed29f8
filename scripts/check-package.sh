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
# Nothing in /etc is shipped (stintor makes /etc/kestrow/KESTROW.SYS at run
# time); the maintainer script deletes that folder on purge, and only then.
control="$(mktemp -d)"
trap 'rm -rf "$control"' EXIT
dpkg-deb -e "$deb" "$control"
if dpkg-deb -c "$deb" | awk '{print $6}' | grep -q '^\./etc/'; then
    echo "the package ships files in /etc" >&2
    exit 1
fi
if [ ! -x "$control/postrm" ] || ! grep -q 'rm -rf /etc/kestrow' "$control/postrm"; then
    echo "postrm does not delete /etc/kestrow on purge" >&2
    exit 1
fi
fakeroot="$control/root"
mkdir -p "$fakeroot/etc/kestrow"
touch "$fakeroot/etc/kestrow/KESTROW.SYS"
for action in remove upgrade; do
    sed "s#/etc/kestrow#$fakeroot/etc/kestrow#g" "$control/postrm" | sh -s "$action"
    [ -f "$fakeroot/etc/kestrow/KESTROW.SYS" ] || { echo "postrm $action deleted /etc/kestrow" >&2; exit 1; }
done
sed "s#/etc/kestrow#$fakeroot/etc/kestrow#g" "$control/postrm" | sh -s purge
[ ! -e "$fakeroot/etc/kestrow" ] || { echo "postrm purge left /etc/kestrow" >&2; exit 1; }
echo "postrm: /etc/kestrow kept on remove and upgrade, deleted on purge"
