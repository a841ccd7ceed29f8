#!/usr/bin/env bash
# Fuzzes Kestrow's zip directory reader with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time, seeded with archives written
# by Info-ZIP zip, Python's zipfile and 7-Zip. Crashing inputs are left in the
# work folder (crash-*). Not run by CI.
#   scripts/fuzz-zip-directory.sh [seconds (default 60)] [work folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
work="${2:-$root/build-fuzz/fuzz-work}"
build="${KESTROW_FUZZ_BUILD_DIR:-$root/build-fuzz}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESTROW_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzz_zip_directory >/dev/null
fuzzer="$build/fuzz/fuzz_zip_directory"

corpus="$work/corpus"
seeds="$work/seeds"
mkdir -p "$corpus" "$seeds"
if [ ! -f "$seeds/.made" ]; then
    tree="$work/tree"
    rm -rf "$tree" && mkdir -p "$tree/Docs/Deep/er" "$tree/empty"
    echo "text" > "$tree/README.TXT"
    head -c 3000 /dev/urandom > "$tree/Docs/random.bin"
    echo "deep" > "$tree/Docs/Deep/er/Ünï.txt"
    (cd "$tree" && zip -qr "$seeds/infozip.zip" . && zip -qr -fz "$seeds/infozip-zip64.zip" . \
        && echo "a comment" | zip -qz "$seeds/infozip.zip" >/dev/null && zip -qr -s 4k "$seeds/split.zip" .) || true
    if command -v 7zz >/dev/null; then
        (cd "$tree" && 7zz a -tzip -bso0 -bsp0 "$seeds/7zip.zip" . >/dev/null) || true
    fi
    python3 - "$tree" "$seeds" <<'PY'
import os, sys, zipfile
tree, seeds = sys.argv[1], sys.argv[2]
for name, zip64, comment in (('python.zip', False, b''), ('python-zip64.zip', True, b'comment PK\x05\x06')):
    with zipfile.ZipFile(os.path.join(seeds, name), 'w', zipfile.ZIP_DEFLATED) as z:
        for folder, _, files in os.walk(tree):
            for f in files:
                path = os.path.join(folder, f)
                with open(path, 'rb') as src, z.open(os.path.relpath(path, tree), 'w', force_zip64=zip64) as dst:
                    dst.write(src.read())
        z.writestr(zipfile.ZipInfo('folder/'), b'')
        z.comment = comment
with zipfile.ZipFile(os.path.join(seeds, 'empty.zip'), 'w'):
    pass
PY
    touch "$seeds/.made"
fi

cd "$work"
"$fuzzer" -max_total_time="$seconds" -max_len=200000 -timeout=10 -print_final_stats=1 "$corpus" "$seeds"
