#!/usr/bin/env bash
# Fuzzes three of Kestrow's file readers with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time: the option-set reader
# (fuzz_option_set), the selected-files list reader (fuzz_selection_list) or
# the access-control file reader (fuzz_access_file).
# Seeded with a few valid files written here. Crashing inputs are left in the
# work folder (crash-*). Not run by CI.
#   scripts/fuzz-readers.sh option-set|selection-list|access-file [seconds (default 60)] [work folder]
# Extra libFuzzer options go in KESTROW_FUZZ_OPTIONS (for example "-workers=2 -jobs=2").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${1:-}" in
    option-set) target=fuzz_option_set ;;
    selection-list) target=fuzz_selection_list ;;
    access-file) target=fuzz_access_file ;;
    *) echo "usage: $0 option-set|selection-list|access-file [seconds] [work folder]" >&2; exit 2 ;;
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
    if [ "$1" = option-set ]; then
        printf 'Zip Action=Add\r\nRecurse=1\r\nStore Paths=Relative\r\nCompression=Maximum (slowest)\r\n' > "$seeds/default.set"
        printf 'A=1,B=2, C = three ,"D=x,y"\nE=\n=orphan\rF=last' > "$seeds/fields.set"
        printf 'Caf\xe9=na\xefve\r\nEuro=\x80 5\r\n' > "$seeds/windows-1252.set"
        printf 'Caf\xc3\xa9=na\xc3\xafve\r\nEuro=\xe2\x82\xac 5\r\n' > "$seeds/utf8.set"
        for i in $(seq 1 61); do printf 'Key%d=Value %d\r\n' "$i" "$i"; done > "$seeds/full.set"
        for i in $(seq 1 62); do printf 'Key%d=%d,' "$i" "$i"; done > "$seeds/one-too-many.set"
    elif [ "$1" = access-file ]; then
        printf 'STNT1:33\r\npbkdf2-sha256$120000$c2FsdA==$aGFzaA==\r\n' > "$seeds/written.sys"
        printf 'ADMIN: 33\r\n' > "$seeds/blank.sys"
        printf 'ADMIN:0.6\n' > "$seeds/fraction.sys"
        printf '"AD,IN:1",x\r\nsecond' > "$seeds/quoted.sys"
        printf '\xef\xbb\xbfADMIN:64abc\r\n' > "$seeds/utf8-bom.sys"
        printf '\xff\xfeA\0D\0M\0I\0N\0:\x002\0\r\0\n\0' > "$seeds/utf16-bom.sys"
        printf 'Caf\xe9!:127\rrecord' > "$seeds/windows-1252.sys"
    else
        printf '/home/ann/Report.doc\r\n/home/ann/Pictures/*.*\r\n' > "$seeds/lines.lst"
        printf '"/home/ann/a, b.txt",  /home/ann/c.txt ,\n"/x/unclosed' > "$seeds/quoted.lst"
        printf '/home/ann/na\xc3\xafve caf\xc3\xa9.txt\r\n\r\n\t/tmp/tab\r\n' > "$seeds/utf8.lst"
        for i in $(seq 1 260); do printf '/srv/data/folder %d/file %d.dat\r\n' "$i" "$i"; done > "$seeds/many.lst"
    fi
    touch "$seeds/.made"
fi

cd "$work"
# shellcheck disable=SC2086
"$fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 -print_final_stats=1 ${KESTROW_FUZZ_OPTIONS:-} \
    "$corpus" "$seeds"
