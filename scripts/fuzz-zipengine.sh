#!/usr/bin/env bash
# Fuzzes the zip engine with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time: the zip record module alone
# (fuzz_zip_records), the layout scan (fuzz_archive_layout), the contents
# window's directory reader (fuzz_zip_directory), the unzip engine's count,
# step, test and extract (fuzz_unzip_engine), the zip repair's two passes
# (fuzz_zip_repair), the split-set joins (fuzz_split_join) or the Deflate64
# decoder alone (fuzz_deflate64). Seeded with archives written by Info-ZIP zip, 7-Zip (in
# every method it writes), Python's zipfile and the engine itself, so that
# runs get past the layout scan; the repair also with those archives damaged
# (cut, without their directory), the joins with them cut into parts and with
# split sets of zip -s; both with their kept regression inputs
# (tests/zipengine/fuzz-regressions); the decoder with 7-Zip's Deflate64
# streams. Crashing inputs are left in the work folder (crash-*). Not run by CI.
#   scripts/fuzz-zipengine.sh records|layout|directory|engine|repair|split-join|deflate64 [seconds (default 60)] [work folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${1:-}" in
    records) target=fuzz_zip_records ;;
    layout) target=fuzz_archive_layout ;;
    directory) target=fuzz_zip_directory ;;
    engine) target=fuzz_unzip_engine ;;
    repair) target=fuzz_zip_repair ;;
    split-join) target=fuzz_split_join ;;
    deflate64) target=fuzz_deflate64 ;;
    *) echo "usage: $0 records|layout|directory|engine|repair|split-join|deflate64 [seconds] [work folder]" >&2; exit 2 ;;
esac
seconds="${2:-60}"
work="${3:-$root/build-fuzz/fuzz-work-$1}"
build="${KESTROW_FUZZ_BUILD_DIR:-$root/build-fuzz}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESTROW_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target "$target" >/dev/null
fuzzer="$build/fuzz/$target"

corpus="$work/corpus"
seeds="$work/seeds"
mkdir -p "$corpus" "$seeds"
if [ ! -f "$seeds/.made" ]; then
    tree="$work/tree"
    rm -rf "$tree" && mkdir -p "$tree/Docs/Deep" "$tree/empty"
    echo "text" > "$tree/README.TXT"
    head -c 3000 /dev/urandom > "$tree/Docs/random.bin"
    echo "deep" > "$tree/Docs/Deep/Ünï.txt"
    ln -s ../README.TXT "$tree/Docs/link"
    (cd "$tree" && zip -qry "$seeds/infozip.zip" . && zip -qry -fz "$seeds/infozip-zip64.zip" . \
        && zip -qry -P secret "$seeds/infozip-encrypted.zip" . && zip -qr0 "$seeds/infozip-stored.zip" .) || true
    if command -v 7zz >/dev/null; then
        (cd "$tree" && 7zz a -tzip -bso0 -bsp0 "$seeds/7zip.zip" . >/dev/null \
            && 7zz a -tzip -psecret -mem=AES256 -bso0 -bsp0 "$seeds/7zip-aes.zip" . >/dev/null) || true
        for method in Deflate64 BZip2 LZMA XZ PPMd; do
            (cd "$tree" && 7zz a -tzip -mm=$method -bso0 -bsp0 "$seeds/7zip-$method.zip" . >/dev/null) || true
        done
        (cd "$tree" && 7zz a -tzip -mm=Deflate64 -psecret -bso0 -bsp0 "$seeds/7zip-Deflate64-encrypted.zip" . >/dev/null) || true
    fi
    # The engine's own archive, through its benchmark driver.
    cmake --build "$build" --target zipengine_bench >/dev/null
    (cd "$tree" && "$build/tools/zipengine_bench" zip "$seeds/engine.zip" . 5 >/dev/null) || true
    python3 - "$tree" "$seeds" <<'PY'
import os, sys, zipfile
tree, seeds = sys.argv[1], sys.argv[2]
for name, zip64, comment in (('python.zip', False, b''), ('python-zip64.zip', True, b'comment PK\x05\x06')):
    with zipfile.ZipFile(os.path.join(seeds, name), 'w', zipfile.ZIP_DEFLATED) as z:
        for folder, _, files in os.walk(tree):
            for f in files:
                path = os.path.join(folder, f)
                if os.path.islink(path):
                    continue
                with open(path, 'rb') as src, z.open(os.path.relpath(path, tree), 'w', force_zip64=zip64) as dst:
                    dst.write(src.read())
        z.writestr(zipfile.ZipInfo('folder/'), b'')
        z.comment = comment
with zipfile.ZipFile(os.path.join(seeds, 'empty.zip'), 'w'):
    pass
PY
    case "$1" in
    repair)
        # Damage that the repair meets: cut in the middle, the directory lost.
        python3 - "$seeds" <<'PY'
import os, sys
seeds = sys.argv[1]
for name in [n for n in os.listdir(seeds) if n.endswith('.zip')]:
    data = open(os.path.join(seeds, name), 'rb').read()
    stem = name[:-4]
    open(os.path.join(seeds, stem + '-cut.zip'), 'wb').write(data[:len(data) // 2])
    first = data.find(b'PK\x01\x02')
    if first > 0:
        open(os.path.join(seeds, stem + '-no-directory.zip'), 'wb').write(data[:first])
PY
        cp "$root"/tests/zipengine/fuzz-regressions/repair/* "$seeds"/ ;;
    split-join)
        # Each archive as a set of one part and cut into three; a zip -s set.
        python3 - "$seeds" <<'PY'
import os, sys
seeds = sys.argv[1]
def head(count, cuts):
    cuts = (cuts + [0, 0, 0])[:3]
    return bytes([count - 1]) + b''.join(c.to_bytes(3, 'little') for c in cuts)
for name in [n for n in os.listdir(seeds) if n.endswith('.zip')]:
    path = os.path.join(seeds, name)
    data = open(path, 'rb').read()
    os.remove(path)
    open(path + '.one', 'wb').write(head(1, []) + data)
    third = len(data) // 3
    open(path + '.three', 'wb').write(head(3, [third, 2 * third]) + data)
PY
        mkdir -p "$work/split-tree" && head -c 100000 /dev/urandom > "$work/split-tree/big.bin"
        (cd "$work/split-tree" && zip -qr -s 64k "$work/split.zip" . && cd "$work" \
            && python3 - "$seeds" split.z01 split.zip <<'PY'
import sys
seeds, parts = sys.argv[1], sys.argv[2:]
blobs = [open(p, 'rb').read() for p in parts]
cuts, at = [], 0
for b in blobs[:-1]:
    at += len(b)
    cuts.append(at)
cuts = (cuts + [0, 0, 0])[:3]
open(seeds + '/infozip-split.bin', 'wb').write(bytes([len(blobs) - 1]) + b''.join(c.to_bytes(3, 'little') for c in cuts) + b''.join(blobs))
PY
        ) || true
        rm -rf "$work"/split.z* "$work/split-tree"
        cp "$root"/tests/zipengine/fuzz-regressions/split-join/* "$seeds"/ ;;
    esac
    if [ "$target" = fuzz_deflate64 ]; then
        # The decoder's seeds: each Deflate64 entry's data (of texts that
        # compress: 7-Zip stores the tree's small files), after a first byte
        # that chooses the feed size.
        texts="$work/texts"
        rm -rf "$texts" && mkdir -p "$texts"
        seq 1 3000 > "$texts/numbers.txt"
        (for i in $(seq 1 300); do echo "line $i of a text that repeats $((i % 7)) words"; done) > "$texts/lines.txt"
        printf 'a%.0s' $(seq 1 5000) > "$texts/run.txt"
        rm -f "$seeds/7zip-Deflate64.zip"
        (cd "$texts" && 7zz a -tzip -mm=Deflate64 -bso0 -bsp0 "$seeds/7zip-Deflate64.zip" . >/dev/null)
        python3 - "$seeds" <<'PY'
import glob, os, struct, sys
seeds = sys.argv[1]
for path in glob.glob(os.path.join(seeds, '7zip-Deflate64.zip')):
    data = open(path, 'rb').read()
    at, n = 0, 0
    while data[at:at + 4] == b'PK\x03\x04':
        flags, method, size = struct.unpack_from('<HH', data, at + 6) + struct.unpack_from('<I', data, at + 18)
        start = at + 30 + sum(struct.unpack_from('<HH', data, at + 26))
        if method == 9:
            open(os.path.join(seeds, 'stream%d.d64' % n), 'wb').write(bytes([n * 37 % 256]) + data[start:start + size])
            n += 1
        at = start + size
    os.remove(path)
PY
        rm -f "$seeds"/*.zip
    fi
    touch "$seeds/.made"
fi

cd "$work"
export LSAN_OPTIONS="suppressions=$root/scripts/fuzz-zipengine.lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$fuzzer" -max_total_time="$seconds" -max_len=200000 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 "$corpus" "$seeds"
