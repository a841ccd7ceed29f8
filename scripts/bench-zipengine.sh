#!/usr/bin/env bash
# Times the zip engine against Info-ZIP on a generated, reproducible corpus:
# create (engine level 5 vs zip -5 -r), extract (engine vs unzip), and the
# compressed sizes. Not a test: it prints figures.
#   scripts/bench-zipengine.sh [work folder]   (default: a new temporary folder)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
bench="$build/tools/zipengine_bench"
[ -x "$bench" ] || cmake --build "$build" --target zipengine_bench >/dev/null
work="${1:-$(mktemp -d /tmp/zipbench.XXXXXX)}"
mkdir -p "$work"
corpus="$work/corpus"

if [ ! -f "$work/.corpus-ready" ]; then
    rm -rf "$corpus"
    python3 "$root/scripts/bench-zipengine-corpus.py" "$corpus"
    touch "$work/.corpus-ready"
fi

# Best of three wall-clock runs, in seconds, of a command (caches warm).
best_of() {
    local best="" t
    for _ in 1 2 3; do
        "$@" prepare
        local start end
        start=$(date +%s.%N)
        "$@" run
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf '%.3f' "$best"
}

engine_zip()  { case $1 in prepare) rm -f "$work/engine.zip";; run) "$bench" zip "$work/engine.zip" "$corpus" 5;; esac; }
infozip_zip() { case $1 in prepare) rm -f "$work/infozip.zip";; run) (cd "$corpus" && zip -5 -r -q "$work/infozip.zip" .);; esac; }
engine_unzip()  { case $1 in prepare) rm -rf "$work/x-engine";; run) "$bench" unzip "$work/infozip.zip" "$work/x-engine";; esac; }
infozip_unzip() { case $1 in prepare) rm -rf "$work/x-infozip";; run) unzip -q "$work/infozip.zip" -d "$work/x-infozip";; esac; }
sevenzip_zip()   { case $1 in prepare) rm -f "$work/7zz.zip";; run) (cd "$corpus" && 7zz a -tzip -mx=5 -bso0 -bsp0 "$work/7zz.zip" . >/dev/null);; esac; }
sevenzip_unzip() { case $1 in prepare) rm -rf "$work/x-7zz";; run) 7zz x -bso0 -bsp0 -o"$work/x-7zz" "$work/infozip.zip" >/dev/null;; esac; }
engine_test()  { case $1 in prepare) :;; run) "$bench" test "$work/infozip.zip";; esac; }
infozip_test() { case $1 in prepare) :;; run) unzip -tq "$work/infozip.zip" >/dev/null;; esac; }

files=$(find "$corpus" -type f | wc -l)
bytes=$(du -sb "$corpus" | cut -f1)
echo "corpus: $files files, $bytes bytes ($corpus)"
ez=$(best_of engine_zip);   iz=$(best_of infozip_zip)
eu=$(best_of engine_unzip); iu=$(best_of infozip_unzip)
et=$(best_of engine_test);  it=$(best_of infozip_test)
es=$(stat -c %s "$work/engine.zip"); is=$(stat -c %s "$work/infozip.zip")
if command -v 7zz >/dev/null; then
    sz=$(best_of sevenzip_zip); su=$(best_of sevenzip_unzip); ss=$(stat -c %s "$work/7zz.zip")
fi
unzip -tq "$work/engine.zip" >/dev/null && echo "engine.zip passes unzip -t"
rm -rf "$work/x-check" && unzip -q "$work/engine.zip" -d "$work/x-check" && diff -r "$corpus" "$work/x-check" >/dev/null \
    && echo "engine.zip extracted by Info-ZIP is identical to the corpus"
diff -r "$corpus" "$work/x-engine" >/dev/null && echo "engine extraction identical to the corpus"

printf '\n%-22s %12s %12s %10s\n' "" "engine" "Info-ZIP" "ratio"
printf '%-22s %11ss %11ss %10.3f\n' "create (level 5)" "$ez" "$iz" "$(echo "$ez / $iz" | bc -l)"
printf '%-22s %11ss %11ss %10.3f\n' "extract" "$eu" "$iu" "$(echo "$eu / $iu" | bc -l)"
printf '%-22s %11ss %11ss %10.3f\n' "test" "$et" "$it" "$(echo "$et / $it" | bc -l)"
printf '%-22s %12s %12s %10.4f\n' "compressed bytes" "$es" "$is" "$(echo "$es / $is" | bc -l)"
echo "(ratio = engine / Info-ZIP; below 1 means the engine is faster or smaller)"
if [ -n "${sz:-}" ]; then
    printf '\n7-Zip (7zz, -tzip -mx=5, all threads): create %ss, extract %ss, %s bytes\n' "$sz" "$su" "$ss"
fi
