#!/usr/bin/env bash
# Opens the real contents window offscreen on archives of 100,000 and
# 1,000,000 entries, as Browse in Un-Zip mode does, and prints the time until
# its list is filled and painted, side by side with Info-ZIP's `unzip -Z1`
# listing the same archive, and the peak memory of both. Not a test.
#   scripts/bench-contents-window.sh [work folder]   (default: a new temporary folder)
# Environment: COUNTS (entry counts, default "100000 1000000"), ORDERS
# ("sorted walk": archives in sorted order and in a directory walk's order).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
bench="$build/bench/bench_contents_window"
cmake --build "$build" --target bench_contents_window >/dev/null
work="${1:-$(mktemp -d /tmp/contentsbench.XXXXXX)}"
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen

# Writes the archive record by record (stored, empty entries, ZIP64 end
# records when the count needs them), as Info-ZIP would lay it out: in
# sorted order, or ("walk") in the order a directory walk gives, each
# folder's files unsorted, which the window must sort.
make_archive() {
    python3 - "$1" "$2" "$3" <<'PY'
import random, struct, sys
path, count, order = sys.argv[1], int(sys.argv[2]), sys.argv[3]
indexes = list(range(count))
if order == 'walk':
    rng = random.Random(11)
    for start in range(0, count, 1000):
        files = indexes[start + 1:start + 1000]
        rng.shuffle(files)
        indexes[start + 1:start + 1000] = files
with open(path, 'wb') as f:
    central = bytearray()
    offset = 0
    local = bytearray()
    for i in indexes:
        name = (b'folder%03d/' % (i // 1000)) if i % 1000 == 0 else (b'folder%03d/File%07d.TXT' % (i // 1000, i))
        local += struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 10, 0, 0, 0, 0x21, 0, 0, 0, len(name), 0) + name
        central += struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 0x031e, 10, 0, 0, 0, 0x21, 0, 0, 0,
                               len(name), 0, 0, 0, 0, 0o100644 << 16, offset) + name
        offset += 30 + len(name)
        if len(local) > 1 << 22:
            f.write(local); local = bytearray()
    f.write(local)
    start = offset
    f.write(central)
    end = start + len(central)
    if count > 0xffff:
        f.write(struct.pack('<4sQHHIIQQQQ', b'PK\x06\x06', 44, 45, 45, 0, 0, count, count, len(central), start))
        f.write(struct.pack('<4sIQI', b'PK\x06\x07', 0, end, 1))
    f.write(struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, min(count, 0xffff), min(count, 0xffff),
                        len(central), start, 0))
PY
}

# Best of three wall-clock seconds of a command.
best_of() {
    local best="" t start end
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf '%.3f' "$best"
}

# Peak resident memory in MB of a command.
peak_mb() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1 / 1024}'
    else
        echo "n/a"
    fi
}

unzip_list() { unzip -Z1 "$1" >/dev/null; }

printf '%-10s %-7s %12s %13s %14s %10s %11s\n' "entries" "order" "window (s)" "process (s)" "unzip -Z1 (s)" "ours (MB)" "unzip (MB)"
for count in ${COUNTS:-100000 1000000}; do
  for order in ${ORDERS:-sorted walk}; do
    archive="$work/entries-$count.zip"
    [ "$order" = sorted ] || archive="$work/entries-$count-$order.zip"
    [ -f "$archive" ] || make_archive "$archive" "$count" "$order"
    line=$("$bench" "$archive")
    read -r _ _ _ entries _ _ <<< "$line"
    [ "$entries" = "$count" ] || { echo "the window listed $entries entries of $count" >&2; exit 1; }
    # The window's own figure: best of three openings.
    best=""
    for _ in 1 2 3; do
        read -r _ seconds _ _ _ _ <<< "$("$bench" "$archive")"
        if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" = 1 ]; then best=$seconds; fi
    done
    ours=$(best_of "$bench" "$archive")
    theirs=$(best_of unzip_list "$archive")
    our_mb=$(peak_mb "$bench" "$archive")
    unzip_mb=$(peak_mb unzip -Z1 "$archive")
    printf '%-10s %-7s %12.3f %13s %14s %10s %11s\n' "$count" "$order" "$best" "$ours" "$theirs" "$our_mb" "$unzip_mb"
  done
done
echo "archives in $work; window = Browse until the list is painted, process = the whole program with Qt's start, best of 3"
