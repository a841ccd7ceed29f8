#!/usr/bin/env bash
# Times whole jobs side by side with Info-ZIP: through the program a user runs
# (kestrow /S NAME /A, offscreen) and through the engine's own driver
# (zipengine_bench), pinned to 2 cores (taskset -c 0,1) and on all cores, with
# the peak resident memory of each process (/usr/bin/time -v). Not a test: it
# prints figures.
#   scripts/bench-speed.sh [work folder] [row ...]
# Rows (default: all but the system copies share and lib):
#   corpus       create, extract and test the corpus
#   update       update 10 changed files of the corpus zip (zip -u)
#   small        create, extract and test 100,000 small files (2 cores vs all)
#   smallupdate  update 10 changed files of the 100,000-file zip (zip -u)
#   tinyfiles    create 20,000 tiny files (about 220 bytes, 100 folders)
#   tiny         test TINY_COUNT tiny entries (default 1,000,000; unzip -t)
#   empty        extract and test 65,537 empty entries
# A test through the program: no option set chooses a test (its check box is
# not stored in a set), so its rows run bench_program_test, the program's
# windows offscreen with the test checked and T&est pressed, the whole process.
#   list         list the 100,000 entries (engine, unzip -Z1)
#   window       the contents window listing 100,000 / TINY_COUNT entries (unzip -Z1)
#   start        one small file: the program's start to first work, and its end
#   noise        3 incompressible files of 41.6 MB (stored, not deflated larger)
#   media        MEDIA_FILES already-compressed files, MEDIA_MB in all (default 133, 256)
#   big          one BIG_MB file (default 1024; 0 leaves the row out)
#   share, lib   a copy of SHARE_FILES files of /usr/share (default 20000) and of
#                LIB_MB of /usr/lib (default 400): peak memory on real trees
# Environment: RUNS (runs per figure, median; default 3), ROWS (the rows when
# none are named), CORES (the pinned set; default 0,1), ALL_CORES (the set of
# the "all cores" runs, as taskset takes it; default every core), JOBS (a
# subset of "create extract"; default both).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
bench="$build/tools/zipengine_bench"
program="$build/bin/kestrow"
progtest="$build/bench/bench_program_test"
[ -x "$bench" ] || cmake --build "$build" --target zipengine_bench >/dev/null
[ -x "$build/bench/bench_program_test" ] || cmake --build "$build" --target bench_program_test >/dev/null
work="${1:-$(mktemp -d /tmp/speedbench.XXXXXX)}"
work="$(cd "$work" 2>/dev/null || mkdir -p "$work"; cd "$work" && pwd)"
[ $# -gt 0 ] && shift
runs="${RUNS:-3}"
big_mb="${BIG_MB:-1024}"
tiny_count="${TINY_COUNT:-1000000}"
rows="${ROWS:-corpus update small smallupdate tinyfiles empty big list window start noise media tiny}"
[ $# -gt 0 ] && rows="$*"
for r in $rows; do
    case " corpus update small smallupdate tinyfiles tiny empty list window start noise media big share lib " in
    *" $r "*) ;;
    *) echo "bench-speed.sh: no row \"$r\" (see the rows at the top of the script)" >&2; exit 2 ;;
    esac
done
pinned="${CORES:-0,1}"
allcores="${ALL_CORES:-all}"
export QT_QPA_PLATFORM=offscreen
setdir="$(dirname "$program")"   # the program reads its sets from its own folder

want() { [[ " $rows " == *" $1 "* ]]; }
commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
# JOBS: a subset of "create extract" (default both).
want_job() { [ -z "${JOBS:-}" ] || [[ " $JOBS " == *" $1 "* ]]; }

# --- inputs -----------------------------------------------------------------
if { want corpus || want update; } && [ ! -f "$work/.corpus-ready" ]; then
    rm -rf "$work/corpus"
    python3 "$root/scripts/bench-zipengine-corpus.py" "$work/corpus"
    touch "$work/.corpus-ready"
fi
if want small || want list || want window || want smallupdate; then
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
tiny_zip="$work/tiny-$tiny_count.zip"
if { want tiny || want window; } && [ ! -f "$tiny_zip" ]; then
    python3 - "$tiny_zip" "$tiny_count" <<'EOF2'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(int(sys.argv[2])):
        z.writestr("t%03d/%07d.txt" % (i // 10000, i), b"tiny entry %d\n" % i)
EOF2
fi
if want tinyfiles && [ ! -f "$work/.tinyfiles-ready" ]; then
    # 20,000 files of about 220 bytes in 100 folders.
    rm -rf "$work/tinyfiles"
    python3 - "$work/tinyfiles" <<'EOF'
import os, sys
root = sys.argv[1]
for d in range(100):
    folder = os.path.join(root, "t%03d" % d)
    os.makedirs(folder)
    for f in range(200):
        with open(os.path.join(folder, "f%03d.txt" % f), "wb") as out:
            out.write((b"tiny file %d in folder %d, " % (f, d) * 10)[:200 + (f * 7) % 40])
EOF
    touch "$work/.tinyfiles-ready"
fi
if want media && [ ! -f "$work/.media-ready" ]; then
    # Already-compressed files (photos, music, archives): random bytes, a
    # few large and many small.
    rm -rf "$work/media" && mkdir -p "$work/media"
    python3 - "$work/media" "${MEDIA_FILES:-133}" "${MEDIA_MB:-256}" <<'EOF'
import os, random, sys
root, count, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) << 20
rng = random.Random(5)
weights = [rng.random() ** 3 + 0.01 for _ in range(count)]
scale = total / sum(weights)
for i, w in enumerate(weights):
    with open(os.path.join(root, "m%03d.jpg" % i), "wb") as out:
        out.write(os.urandom(int(w * scale)))
EOF
    touch "$work/.media-ready"
fi
# A copy of part of a system tree: its readable regular files in walk order,
# up to a number of files or of megabytes.
copy_tree() {  # source, target, most files, most MB
    python3 - "$@" <<'EOF'
import os, shutil, sys
source, target, most_files, most_bytes = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) << 20
files = size = 0
for folder, dirs, names in os.walk(source):
    dirs.sort()
    for name in sorted(names):
        path = os.path.join(folder, name)
        if os.path.islink(path) or not os.path.isfile(path) or not os.access(path, os.R_OK):
            continue
        if files >= most_files or size >= most_bytes:
            sys.exit(0)
        to = os.path.join(target, os.path.relpath(path, source))
        os.makedirs(os.path.dirname(to), exist_ok=True)
        shutil.copyfile(path, to)
        files += 1
        size += os.path.getsize(path)
EOF
}
if want share && [ ! -f "$work/.share-ready" ]; then
    rm -rf "$work/share" && copy_tree /usr/share "$work/share" "${SHARE_FILES:-20000}" 100000
    touch "$work/.share-ready"
fi
if want lib && [ ! -f "$work/.lib-ready" ]; then
    rm -rf "$work/lib" && copy_tree /usr/lib "$work/lib" 10000000 "${LIB_MB:-400}"
    touch "$work/.lib-ready"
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
notes=()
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
        k=$(median_of "$cores" ':' "$progtest" "$zip")
        e=$(median_of "$cores" ':' "$bench" test "$zip")
        p=$(median_of "$cores" ':' unzip -tq "$zip")
        row "test $label" "$cores" "$k" "$e" "$p"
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
# Updates a fresh copy of a zip that Info-ZIP made of a tree (hard links of
# `source`) after 10 of its files were rewritten with new data and a later
# time, each run, as zip -u does.
update_rows() {  # label, source tree, short name, the 10 files to change
    local label=$1 source=$2 name=$3; shift 3
    local tree="$work/u$name" base="$work/u$name-base.zip"
    if [ ! -f "$work/.u$name-ready" ]; then
        rm -rf "$tree" "$base"
        cp -al "$source" "$tree"
        (cd "$tree" && zip -5 -r -q "$base" .)
        for f in "$@"; do
            p="$tree/$f"
            { cat "$p" && echo "changed for the update row"; } > "$p.new" && mv "$p.new" "$p"
            touch -d '+1 hour' "$p"
        done
        touch "$work/.u$name-ready"
    fi
    writeset BENCHU "SourcePath=$tree" "SourceSpec=*.*" "TargetPath=$work/uk" "TargetFile=k$name" \
        "SubDirFiles=1" "DirPathBelow=1" "FullPath=0" "UpdateZip=1"
    mkdir -p "$work/uk"
    local cores k e p z
    for cores in "$pinned" "$allcores"; do
        k=$(median_of "$cores" "cp '$base' '$work/uk/k$name.zip'" "$program" /S BENCHU /A)
        e=$(median_of "$cores" "cp '$base' '$work/ue.zip'" "$bench" update "$work/ue.zip" "$tree" 5)
        p=$(median_of "$cores" "cp '$base' '$work/ui.zip'" sh -c "cd '$tree' && zip -u -5 -r -q '$work/ui.zip' .")
        row "$label" "$cores" "$k" "$e" "$p"
    done
    for z in "uk/k$name.zip" ue.zip ui.zip; do
        unzip -tq "$work/$z" >/dev/null && echo "$z passes unzip -t ($(stat -c %s "$work/$z") bytes)"
    done
    if cmp -s "$base" "$work/uk/k$name.zip"; then echo "program update left the zip unchanged: FAILED" >&2; fi
}

if want update; then
    update_rows "update 10 changed files of the corpus zip" "$work/corpus" corpus \
        text/chapter2.txt binary/table1.dat large/big-text.txt \
        small/d0/f3.txt small/d1/f301.dat small/d2/f602.bin small/d4/f1200.txt \
        small/d6/f1801.dat small/d8/f2400.txt small/d9/f2999.bin
fi
if want small; then
    create_rows "100,000 small files" "$work/small"
    [ -f "$work/small.zip" ] || (cd "$work/small" && zip -5 -r -q "$work/small.zip" .)
    extract_rows "100,000 small entries" "$work/small.zip"
fi
if want smallupdate; then
    update_rows "update 10 files of the 100,000-file zip" "$work/small" small \
        d000/f0003.txt d007/f0301.txt d013/f0602.txt d025/f0999.txt d040/f0000.txt \
        d051/f0500.txt d066/f0123.txt d078/f0777.txt d090/f0010.txt d099/f0999.txt
fi
if want tinyfiles; then
    create_rows "20,000 tiny files" "$work/tinyfiles"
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
# Milliseconds from a command's first file open (its loader's, right after
# exec) to its first new exclusive file (the temporary zip: the first work),
# traced by perf; empty when perf cannot trace system calls here. The time
# is found by its form: a thread name may hold blanks ("engine job").
first_work_ms() {
    perf record -q -e syscalls:sys_enter_openat -o "$work/.perf-first" "$@" >/dev/null 2>&1 || return 0
    perf script -i "$work/.perf-first" 2>/dev/null | awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+[.][0-9]+:$/) { t = $i; break }
               sub(":", "", t); if (!t0) t0 = t }
        /flags: 0x000800c2/ { printf "%.1f\n", (t - t0) * 1000; exit }'
}
if want start; then
    create_rows "one small file (start and end)" "$work/one"
    if want_job create && command -v perf >/dev/null; then
        kf=() ef=()
        for _ in $(seq "$runs"); do
            rm -f "$work/out/Kz.zip" "$work/out/kz.zip" "$work/e.zip"
            kf+=("$(first_work_ms "$program" /S BENCHZ /A)")
            ef+=("$(first_work_ms "$bench" zip "$work/e.zip" "$work/one" 5)")
        done
        km=$(printf '%s\n' "${kf[@]}" | grep . | sort -g | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)] }')
        em=$(printf '%s\n' "${ef[@]}" | grep . | sort -g | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)] }')
        [ -n "$km" ] && [ -n "$em" ] && notes+=("start to first work (one small file, all cores): program ${km} ms, engine ${em} ms, program over engine $(echo "$km - $em" | bc) ms")
    fi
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
        k=$(median_of "$cores" ':' "$progtest" "$tiny_zip")
        e=$(median_of "$cores" ':' "$bench" test "$tiny_zip")
        p=$(median_of "$cores" ':' unzip -tq "$tiny_zip")
        row "test $(commas "$tiny_count") tiny entries" "$cores" "$k" "$e" "$p"
    done
fi
if want window; then
    # The contents window as Browse opens it (offscreen), the whole process;
    # its own time to the painted list goes below the table.
    window="$build/bench/bench_contents_window"
    [ -x "$window" ] || cmake --build "$build" --target bench_contents_window >/dev/null
    [ -f "$work/small.zip" ] || (cd "$work/small" && zip -5 -r -q "$work/small.zip" .)
    for zip in "$work/small.zip" "$tiny_zip"; do
        count=$(zipinfo -h "$zip" | sed -n 's/.*number of entries: \([0-9]*\).*/\1/p')
        k=$(median_of all ':' "$window" "$zip")
        p=$(median_of all ':' unzip -Z1 "$zip")
        row "contents window, $(commas "$count") entries" all "$k" "- -" "$p"
        notes+=("contents window on $(basename "$zip"): $("$window" "$zip" 2>/dev/null)")
    done
fi
if want media; then
    create_rows "$(find "$work/media" -type f | wc -l) already-compressed files" "$work/media"
fi
if want share; then
    create_rows "copy of /usr/share, $(find "$work/share" -type f | wc -l) files" "$work/share"
fi
if want lib; then
    create_rows "copy of /usr/lib, $(du -sm "$work/lib" | cut -f1) MB" "$work/lib"
fi
if want big && [ "$big_mb" -gt 0 ]; then
    create_rows "one ${big_mb} MB file" "$work/big"
fi
rm -f "$setdir/BENCHZ.SET" "$setdir/BENCHX.SET" "$setdir/BENCHU.SET"

printf '\n%-42s %5s %9s %8s %9s %8s %9s %8s %7s %7s\n' "job" "cores" "kestrow s" "peak kB" "engine s" \
    "peak kB" "Info-ZIP" "peak kB" "k/peer" "e/peer"
printf '%s\n' "${table[@]}"
echo "(median of $runs runs; peak = largest resident set; ratio below 1: faster than Info-ZIP)"
if [ ${#notes[@]} -gt 0 ]; then printf '%s\n' "${notes[@]}"; fi
