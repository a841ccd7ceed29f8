#!/bin/bash
# Times the unzip engine's Test and Un-Zip of entries in each compression
# method beyond deflate against 7-Zip's test (7zz t) of the same archive:
# Deflate64, BZip2, LZMA, xz and PPMd as 7-Zip writes them, Zstandard made
# with the zstd tool (this 7-Zip does not write it). Every extraction is
# compared byte for byte with the corpus.
#
#   scripts/bench-methods.sh [work folder]
#   BIG_GB=5 scripts/bench-methods.sh [work folder]
#
# BIG_GB (off by default: minutes and about 2 x BIG_GB of disk) adds one
# Deflate64 entry of that many GB of output, past 4 GB, written by 7-Zip
# from a stream and read back by the engine (test, and an extraction
# compared with the stream).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../build/tools/zipengine_bench}
work=${1:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -x "$bench" ] || { echo "build zipengine_bench first ($bench)" >&2; exit 2; }
command -v 7zz >/dev/null || { echo "7zz is needed" >&2; exit 2; }

seconds() {  # runs "$@", prints the wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }'
}

corpus="$work/corpus"
if [ ! -d "$corpus" ]; then
    mkdir -p "$corpus"
    seq 1 3000000 > "$corpus/numbers.txt"
    python3 - "$corpus" <<'EOF'
import os, random, struct, sys
root = sys.argv[1]
r = random.Random(5)
words = [''.join(r.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(r.randint(2, 9))) for _ in range(3000)]
with open(os.path.join(root, 'prose.txt'), 'w') as f:
    for _ in range(400000):
        f.write(' '.join(r.choice(words) for _ in range(8)) + '\n')
with open(os.path.join(root, 'records.bin'), 'wb') as f:
    for i in range(600000):
        f.write(struct.pack('<IdH', i, r.random() * 1000, r.randint(0, 50)) + b'\0' * 6)
with open(os.path.join(root, 'noise.bin'), 'wb') as f:
    f.write(r.randbytes(8 << 20))
EOF
fi
bytes=$(du -sb "$corpus" | cut -f1)
echo "corpus: $bytes bytes in $(ls "$corpus" | wc -l) files"

zstd_zip() {  # zstd_zip FOLDER ARCHIVE: each file an entry of Zstandard data
    python3 - "$1" "$2" <<'EOF'
import os, struct, subprocess, sys, zlib
root, target = sys.argv[1], sys.argv[2]
out, central, count = bytearray(), bytearray(), 0
for f in sorted(os.listdir(root)):
    data = open(os.path.join(root, f), 'rb').read()
    packed = subprocess.run(['zstd', '-q', '-c', '-3'], input=data, capture_output=True, check=True).stdout
    name, crc, offset = f.encode(), zlib.crc32(data), len(out)
    out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 63, 0, 93, 0, 0x21, crc, len(packed), len(data), len(name), 0) + name + packed
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 63, 63, 0, 93, 0, 0x21, crc, len(packed), len(data),
                           len(name), 0, 0, 0, 0, 0, offset) + name
    count += 1
start = len(out)
out += central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), start, 0)
open(target, 'wb').write(out)
EOF
}

printf '%-10s %12s %10s %10s %10s %8s\n' method compressed "7zz t s" "test s" "unzip s" "MB/s"
for method in Deflate64 BZip2 LZMA XZ PPMd Zstandard; do
    archive="$work/$method.zip"
    rm -f "$archive"
    if [ "$method" = Zstandard ]; then
        command -v zstd >/dev/null || { echo "Zstandard: zstd tool missing, skipped"; continue; }
        zstd_zip "$corpus" "$archive"
    else
        (cd "$corpus" && 7zz a -tzip -mm="$method" "$archive" . >/dev/null)
    fi
    seven=$(seconds 7zz t "$archive")
    tested=$(seconds "$bench" test "$archive")
    rm -rf "$work/out"
    unzipped=$(seconds "$bench" unzip "$archive" "$work/out")
    diff -r "$corpus" "$work/out" >/dev/null || { echo "$method: extraction differs from the corpus" >&2; exit 1; }
    rate=$(echo "$bytes $tested" | awk '{ r = 0; if ($2 > 0) r = $1 / $2 / 1e6; printf "%.0f", r }')
    printf '%-10s %12s %10s %10s %10s %8s\n' "$method" "$(stat -c %s "$archive")" "$seven" "$tested" "$unzipped" "$rate"
done
rm -rf "$work/out"

if [ -n "${BIG_GB:-}" ]; then
    # Numbers as text, one a line: about 8.9 bytes a line up to 10^9.
    lines=$(awk -v gb="$BIG_GB" 'BEGIN { printf "%d", gb * 1e9 / 9.9 }')
    big="$work/big-deflate64.zip"
    rm -f "$big"
    echo "big: seq 1 $lines through 7zz -mm=Deflate64 -mx=1 -si"
    made=$(seconds sh -c "seq 1 $lines | 7zz a -tzip -mm=Deflate64 -mx=1 -sibig.txt '$big'")
    size=$(seq 1 "$lines" | wc -c)
    echo "big: $size bytes of output in $(stat -c %s "$big") bytes, written by 7zz in $made s"
    seven=$(seconds 7zz t "$big")
    tested=$(seconds "$bench" test "$big")
    echo "big: 7zz t $seven s, engine test $tested s"
    rm -rf "$work/bigout"
    unzipped=$(seconds "$bench" unzip "$big" "$work/bigout")
    [ "$(stat -c %s "$work/bigout/big.txt")" = "$size" ] || { echo "big: extracted size differs" >&2; exit 1; }
    seq 1 "$lines" | cmp - "$work/bigout/big.txt" || { echo "big: extraction differs" >&2; exit 1; }
    echo "big: engine unzip $unzipped s, the extraction equals the stream byte for byte"
    rm -rf "$work/bigout"
fi
