#!/bin/sh
# Zips a tree with sub-folders through the engine and checks that the archive
# holds exactly the files and links to files that find lists (hidden names
# aside), read back with Info-ZIP's unzip -Z1, and that unzip -t passes.
#   scripts/check-tree-zip.sh [FOLDER] [BUILD FOLDER]
set -eu
tree=${1:-/usr/share/doc}
build=${2:-build}
bench="$build/tools/zipengine_bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" zip "$work/tree.zip" "$tree" 5 >/dev/null
(cd "$tree" && find . \( -type f -o -xtype f \) ! -name '.*' | sed 's|^\./||' | LC_ALL=C sort) >"$work/find.txt"
unzip -Z1 "$work/tree.zip" | grep -v '/$' | LC_ALL=C sort >"$work/zip.txt"
unzip -tq "$work/tree.zip" >/dev/null
if cmp -s "$work/find.txt" "$work/zip.txt"; then
    echo "$(wc -l <"$work/zip.txt") files, the same in find and in the archive; unzip -t passes"
else
    echo "find and the archive differ (< find only, > archive only):"
    diff "$work/find.txt" "$work/zip.txt" | grep '^[<>]' | head -50
    exit 1
fi
