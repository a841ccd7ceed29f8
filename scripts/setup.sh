#!/usr/bin/env bash
# Installs the Debian packages the suite needs, from the lists in packages/:
# base.txt and zipengine.txt for the programs, tests.txt for the tests only.
# With list names as arguments (setup.sh base zipengine) only those lists are
# installed; without, all of them.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lists=()
if [ $# -eq 0 ]; then
    lists=("$here"/packages/*.txt)
else
    for name in "$@"; do
        [ -f "$here/packages/$name.txt" ] || { echo "setup.sh: no package list $name.txt" >&2; exit 2; }
        lists+=("$here/packages/$name.txt")
    done
fi
packages=$(sed -e 's/#.*//' "${lists[@]}" | tr -s ' \n' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
