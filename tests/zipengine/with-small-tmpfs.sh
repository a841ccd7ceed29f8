#!/bin/sh
# Runs a test with a 1 MB tmpfs at KESTROW_TEST_TMPFS, in a user and mount
# namespace of its own (no root needed); where the system refuses the
# namespace, the test runs without one and skips what needs the tmpfs.
# Only the named test functions run inside: as root of the namespace,
# permission checks would not hold.
if unshare -rm true 2>/dev/null; then
    exec unshare -rm sh -c 'd=$(mktemp -d) && mount -t tmpfs -o size=1m kestrow-test "$d" && KESTROW_TEST_TMPFS="$d" exec "$@"' sh "$@"
fi
exec "$@"
