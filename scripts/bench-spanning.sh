#!/usr/bin/env bash
# Times a spanned zip (a split set in 1.44 MB parts, as on floppy disks)
# written by the zip engine against Info-ZIP's `zip -s`, on a generated
# corpus of 24 MB (text and random data), and prints the part counts and
# sizes side by side. Not a test: it prints figures.
#   scripts/bench-spanning.sh [work folder]   (default: a new temporary folder)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
bench="$build/tools/zipengine_bench"
[ -x "$bench" ] || cmake --build "$build" --target zipengine_bench >/dev/null
work="${1:-$(mktemp -d /tmp/spanbench.XXXXXX)}"
corpus="$work/corpus"
part=1457664  # a 1.44 MB floppy disk
mkdir -p "$corpus" "$work/engine" "$work/infozip"
python3 - "$corpus" <<'PY'
import os, random, sys
random.seed(1)
d = sys.argv[1]
open(os.path.join(d, "random.bin"), "wb").write(random.randbytes(12 << 20))
words = [b"kestrow", b"floppy", b"backup", b"report", b"disk", b"zip", b"letter"]
with open(os.path.join(d, "text.txt"), "wb") as f:
    for _ in range(1 << 20):
        f.write(b" ".join(random.choice(words) for _ in range(2)) + b"\n")
for i in range(200):
    open(os.path.join(d, "small%03d.dat" % i), "wb").write(random.randbytes(random.randint(100, 20000)))
PY
seconds() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); printf '%.3f' "$(echo "$e - $s" | bc -l)"; }
rm -f "$work"/engine/* "$work"/infozip/*
t_engine=$(seconds "$bench" span "$work/engine/Backup.zip" "$corpus" "$part")
t_infozip=$(seconds sh -c "cd '$corpus' && zip -5 -r -q -s $((part / 1024))k '$work/infozip/Backup.zip' .")
count() { ls "$1" | wc -l; }
total() { du -cb "$1"/* | tail -1 | cut -f1; }
printf '%-10s %10s %8s %12s\n' "" seconds parts bytes
printf '%-10s %10s %8s %12s\n' engine "$t_engine" "$(count "$work/engine")" "$(total "$work/engine")"
printf '%-10s %10s %8s %12s\n' "zip -s" "$t_infozip" "$(count "$work/infozip")" "$(total "$work/infozip")"
if command -v 7zz >/dev/null; then
    7zz t "$work/engine/Backup.zip" >/dev/null && echo "7-Zip tests the engine's set: OK"
fi
