#!/usr/bin/env bash
# Prints which folders of kestrow/ include which (a -> b: a file in a includes
# one of b), and fails when two folders include each other both ways, when
# app/ includes any other folder, or when mainwindow/ includes more than app/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/kestrow"
edges=$(for f in $(find . -name '*.cpp' -o -name '*.h'); do
    from=$(echo "$f" | cut -d/ -f2)
    [ -d "$from" ] || from=.
    { grep -ho '#include "kestrow/[A-Za-z_]*/' "$f" || true; } | cut -d/ -f2 | sort -u | while read -r to; do
        if [ "$to" != "$from" ]; then echo "$from $to"; fi
    done
done | sort -u)
echo "$edges" | sed 's/ / -> /'
status=0
while read -r a b; do
    [ -z "$a" ] && continue
    if echo "$edges" | grep -qx "$b $a"; then
        echo "both ways: $a <-> $b" >&2
        status=1
    fi
    if [ "$a" = app ] || { [ "$a" = mainwindow ] && [ "$b" != app ]; }; then
        echo "out of its layer: $a -> $b" >&2
        status=1
    fi
done <<< "$edges"
exit $status
