#!/usr/bin/env bash
# Times whole jobs side by side with Info-ZIP: through the program a user runs
# (kestrow /S NAME /A, offscreen) and through the engine's own driver
# (zipengine_bench), pinned to 2 cores (taskset -c 0,1) and on all cores, with
# the peak resident memory of each process (/usr/bin/time -v). Not a test: it
# prints figures.
#   scripts/bench-speed.sh [work folder]
# Environment: RUNS (runs per figure, median; default 3), BIG_MB (size of the
# one large file; default 1024, 0 leaves the row out), ROWS (a subset of
# "corpus update small empty big list start noise tiny"), CORES (the pinned set; default 0,1),
# ALL_CORES (the set of the "all cores" runs, as taskset takes it; default
# every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
bench="$build/tools/zipengine_bench"
program="$build/bin/kestrow"
[ -x "$bench" ] || cmake --build "$build" --target zipengine_bench >/dev/null
work="${1:-$(mktemp -d /tmp/speedbench.XXXXXX)}"
work="$(cd "$work" 2>/dev/null || mkdir -p "$work"; cd "$work" && pwd)"
runs="${RUNS:-3}"
big_mb="${BIG_MB:-1024}"
rows="${ROWS:-corpus update small empty big list start noise tiny}"
pinned="${CORES:-0,1}"
allcores="${ALL_CORES:-all}"
export QT_QPA_PLATFORM=offscreen
setdir="$(dirname "$program")"   # the program reads its sets from its own folder

want() { [[ " $rows " == *" $1 "* ]]; }
# JOBS: a subset of "create extract" (default both).
want_job() { [ -z "${JOBS:-}" ] || [[ " $JOBS " == *" $1 "* ]]; }

# --- inputs -----------------------------------------------------------------
if { want corpus || want update; } && [ ! -f "$work/.corpus-ready" ]; then
    rm -rf "$work/corpus"
    python3 "$root/scripts/bench-zipengine-corpus.py" "$work/corpus"
    touch "$work/.corpus-ready"
fi
if want small || want list; then
    if [ ! -f "$work/.small-ready" ]; then
        rm -rf "$work/small"
        python3 - "$work/small" <<'EOF'
import os, random, sys
root = sys.argv[1]
rng = random.Random(7)
for d in range(100):
    folder = os.path.join(root, "d%03d" % d)
    os.makedirs(folder)
    for f in range(1000):
        size = rng.randint(0, 3000)
        with open(os.path.join(folder, "f%04d.txt" % f), "wb") as out:
            out.write((b"line %d of file %d in folder %d\n" % (f, f, d)) * (size // 30))
EOF
        touch "$work/.small-ready"
    fi
fi
if want empty && [ ! -f "$work/empty.zip" ]; then
    python3 - "$work/empty.zip" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(65537):
        z.writestr("e/%05d.txt" % i, b"")
EOF
fi
if want start && [ ! -f "$work/one/one.txt" ]; then
    # One small file: what is left is the start and end of each program.
    mkdir -p "$work/one" && echo "one small file" > "$work/one/one.txt"
fi
if want noise && [ ! -f "$work/.noise-ready" ]; then
    # Files that do not compress (as media or archives), each past the size
    # deflated whole: 3 of 41,646,357 bytes.
    rm -rf "$work/noise" && mkdir -p "$work/noise"
    for i in 1 2 3; do head -c 41646357 /dev/urandom > "$work/noise/n$i.bin"; done
    touch "$work/.noise-ready"
fi
if want tiny && [ ! -f "$work/tiny.zip" ]; then
    python3 - "$work/tiny.zip" <<'EOF2'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(1000000):
        z.writestr("t%03d/%07d.txt" % (i // 10000, i), b"tiny entry %d\n" % i)
EOF2
fi
if want big && [ "$big_mb" -gt 0 ] && [ ! -f "$work/big/big.dat" ]; then
    mkdir -p "$work/big"
    # Compressible, not trivially: text repeated with a changing counter.
    python3 - "$work/big/big.dat" "$big_mb" <<'EOF'
import sys, random
rng = random.Random(3)
block = bytearray()
while len(block) < (1 << 20):
    block += b"%08d %s\n" % (len(block), bytes(rng.choice(b"abcdefghij ") for _ in range(60)))
block = bytes(block[:1 << 20])
with open(sys.argv[1], "wb") as out:
    for i in range(int(sys.argv[2])):
        out.write(b"%016d" % i + block[16:])
EOF
fi

# --- measuring --------------------------------------------------------------
# One run: prints "seconds peak-kB" (wall time to the millisecond: some
# rows take a few hundredths of a second, below /usr/bin/time's resolution).
measure() {
    local out="$work/.time" start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$out" "$@" >/dev/null 2>"$work/.stderr" || {
        echo "FAILED ($(head -1 "$out")): $*" >&2; grep -v XDG_RUNTIME "$work/.stderr" >&2; }
    end=$(date +%s%N)
    awk -v ns="$((end - start))" -v kb="$(tail -1 "$out")" 'BEGIN { printf "%.3f %s\n", ns / 1e9, kb }'
}
# Median of RUNS runs of "prepare; command" with the given cores ("all" or a list).
median_of() {
    local cores=$1 prepare=$2; shift 2
    local times=() mems=()
    for _ in $(seq "$runs"); do
        eval "$prepare"
        local t m
        if [ "$cores" = all ]; then read -r t m < <(measure "$@")
        else read -r t m < <(measure taskset -c "$cores" "$@"); fi
        times+=("$t"); mems+=("$m")
    done
    local mt mm
    mt=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")
    mm=$(printf '%s\n' "${mems[@]}" | sort -g | tail -1)
    echo "$mt $mm"
}

writeset() {  # NAME, then the lines of the set
    local name=$1; shift
    printf 'KestrowVer=32.00\r\n' > "$setdir/$name.SET"
    for line in "$@"; do printf '%s\r\n' "$line" >> "$setdir/$name.SET"; done
}

table=()
row() {  # label, cores, kestrow "t m", engine "t m", peer "t m"
    local label=$1 cores=$2 k=$3 e=$4 p=$5
    read -r kt km <<<"$k"; read -r et em <<<"$e"; read -r pt pm <<<"$p"
    local kr er
    kr=$([ "$kt" != "-" ] && echo "scale=3; $kt / $pt" | bc -l || echo "-")
    er=$([ "$et" != "-" ] && echo "scale=3; $et / $pt" | bc -l || echo "-")
    table+=("$(printf '%-42s %5s %9s %8s %9s %8s %9s %8s %7s %7s' "$label" "$cores" \
        "$kt" "$km" "$et" "$em" "$pt" "$pm" "$kr" "$er")")
}

create_rows() {  # label, source folder
    local label=$1 src=$2
    want_job create || return 0
    writeset BENCHZ "SourcePath=$src" "SourceSpec=*.*" "TargetPath=$work/out" "TargetFile=kz" \
        "SubDirFiles=1" "DirPathBelow=1" "FullPath=0" "UpdateZip=0"
    mkdir -p "$work/out"
    for cores in "$pinned" "$allcores"; do
        local k e p
        k=$(median_of "$cores" 'rm -f "$work/out/Kz.zip" "$work/out/kz.zip"' "$program" /S BENCHZ /A)
        e=$(median_of "$cores" 'rm -f "$work/e.zip"' "$bench" zip "$work/e.zip" "$src" 5)
        p=$(median_of "$cores" 'rm -f "$work/i.zip"' sh -c "cd '$src' && zip -5 -r -q '$work/i.zip' ." )
        row "create $label" "$cores" "$k" "$e" "$p"
    done
}

extract_rows() {  # label, archive
    local label=$1 zip=$2
    want_job extract || return 0
    # In un-zip mode the target file is the entries to extract.
    writeset BENCHX "SourcePath=$(dirname "$zip")" "SourceSpec=$(basename "$zip")" "TargetPath=$work/xk" \
        "TargetFile=*.*" "RestoreDirs=1" "AutoOverwrite=1"
    for cores in "$pinned" "$allcores"; do
        local k e p
        k=$(median_of "$cores" 'rm -rf "$work/xk"; mkdir -p "$work/xk"' "$program" /S BENCHX /A)
        e=$(median_of "$cores" 'rm -rf "$work/xe"' "$bench" unzip "$zip" "$work/xe")
        p=$(median_of "$cores" 'rm -rf "$work/xi"' unzip -q "$zip" -d "$work/xi")
        row "extract $label" "$cores" "$k" "$e" "$p"
        e=$(median_of "$cores" ':' "$bench" test "$zip")
        p=$(median_of "$cores" ':' unzip -tq "$zip")
        row "test $label" "$cores" "- -" "$e" "$p"
    done
}

if want corpus; then
    create_rows "corpus" "$work/corpus"
    [ -f "$work/corpus.zip" ] || (cd "$work/corpus" && zip -5 -r -q "$work/corpus.zip" .)
    extract_rows "corpus" "$work/corpus.zip"
    if want_job extract; then
        diff -r "$work/corpus" "$work/xk" >/dev/null && echo "program extraction of the corpus is identical to it"
        diff -r "$work/corpus" "$work/xe" >/dev/null && echo "engine extraction of the corpus is identical to it"
    fi
    unzip -tq "$work/e.zip" >/dev/null && echo "engine archive of the corpus passes unzip -t"
    unzip -tq "$work/out/"[Kk]z.zip >/dev/null && echo "program archive of the corpus passes unzip -t"
fi
if want update; then
    # A copy of the corpus (hard links) zipped by Info-ZIP, then 10 of its
    # files rewritten with new data and a later time: each run updates a fresh
    # copy of that zip, as zip -u does.
    if [ ! -f "$work/.update-ready" ]; then
        rm -rf "$work/ucorpus" "$work/ubase.zip"
        cp -al "$work/corpus" "$work/ucorpus"
        (cd "$work/ucorpus" && zip -5 -r -q "$work/ubase.zip" .)
        for f in text/chapter2.txt binary/table1.dat large/big-text.txt \
                 small/d0/f3.txt small/d1/f301.dat small/d2/f602.bin small/d4/f1200.txt \
                 small/d6/f1801.dat small/d8/f2400.txt small/d9/f2999.bin; do
            p="$work/ucorpus/$f"
            { cat "$p" && echo "changed for the update row"; } > "$p.new" && mv "$p.new" "$p"
            touch -d '+1 hour' "$p"
        done
        touch "$work/.update-ready"
    fi
    writeset BENCHU "SourcePath=$work/ucorpus" "SourceSpec=*.*" "TargetPath=$work/uk" "TargetFile=ku" \
        "SubDirFiles=1" "DirPathBelow=1" "FullPath=0" "UpdateZip=1"
    mkdir -p "$work/uk"
    for cores in "$pinned" "$allcores"; do
        k=$(median_of "$cores" 'cp "$work/ubase.zip" "$work/uk/ku.zip"' "$program" /S BENCHU /A)
        e=$(median_of "$cores" 'cp "$work/ubase.zip" "$work/ue.zip"' "$bench" update "$work/ue.zip" "$work/ucorpus" 5)
        p=$(median_of "$cores" 'cp "$work/ubase.zip" "$work/ui.zip"' \
            sh -c "cd '$work/ucorpus' && zip -u -5 -r -q '$work/ui.zip' .")
        row "update 10 changed files of the corpus zip" "$cores" "$k" "$e" "$p"
    done
    for z in uk/ku.zip ue.zip ui.zip; do
        unzip -tq "$work/$z" >/dev/null && echo "$z passes unzip -t ($(stat -c %s "$work/$z") bytes)"
    done
    cmp -s "$work/ubase.zip" "$work/uk/ku.zip" && echo "program update left the zip unchanged: FAILED" >&2
fi
if want small; then
    create_rows "100,000 small files" "$work/small"
    [ -f "$work/small.zip" ] || (cd "$work/small" && zip -5 -r -q "$work/small.zip" .)
    extract_rows "100,000 small entries" "$work/small.zip"
fi
if want list; then
    [ -f "$work/small.zip" ] || (cd "$work/small" && zip -5 -r -q "$work/small.zip" .)
    for cores in "$pinned" "$allcores"; do
        e=$(median_of "$cores" ':' "$bench" list "$work/small.zip")
        p=$(median_of "$cores" ':' unzip -Z1 "$work/small.zip")
        row "list 100,000 entries" "$cores" "- -" "$e" "$p"
    done
fi
if want empty; then
    extract_rows "65,537 empty entries" "$work/empty.zip"
fi
if want start; then
    create_rows "one small file (start and end)" "$work/one"
fi
if want noise; then
    create_rows "3 incompressible files of 41.6 MB" "$work/noise"
    # No entry may grow past its file by more than a few bytes per 64 KB.
    echo "incompressible files: $(du -cb "$work/noise"/*.bin | tail -1 | cut -f1) bytes;" \
        "program zip $(stat -c %s "$work/out/"[Kk]z.zip), engine zip $(stat -c %s "$work/e.zip")," \
        "Info-ZIP $(stat -c %s "$work/i.zip")"
fi
if want tiny; then
    want_job extract && for cores in "$pinned" "$allcores"; do
        e=$(median_of "$cores" ':' "$bench" test "$work/tiny.zip")
        p=$(median_of "$cores" ':' unzip -tq "$work/tiny.zip")
        row "test 1,000,000 tiny entries" "$cores" "- -" "$e" "$p"
    done
fi
if want big && [ "$big_mb" -gt 0 ]; then
    create_rows "one ${big_mb} MB file" "$work/big"
fi
rm -f "$setdir/BENCHZ.SET" "$setdir/BENCHX.SET" "$setdir/BENCHU.SET"

printf '\n%-42s %5s %9s %8s %9s %8s %9s %8s %7s %7s\n' "job" "cores" "kestrow s" "peak kB" "engine s" \
    "peak kB" "Info-ZIP" "peak kB" "k/peer" "e/peer"
printf '%s\n' "${table[@]}"
echo "(median of $runs runs; peak = largest resident set; ratio below 1: faster than Info-ZIP)"
