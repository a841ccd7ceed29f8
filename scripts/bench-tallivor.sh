#!/usr/bin/env bash
# Times Tallivor counts of a generated tree, with Quiet mode on and off (the
# window shown, so that repaints are paid for) side by side with
# `du -sb` and `find -type f`, and prints the ratios.
#   scripts/bench-tallivor.sh [FILES] [TREE]
# FILES defaults to 200000; TREE to /tmp/tallivor-bench-tree (kept for the
# next run when it already holds that many files). Needs a built tree
# (scripts/build.sh): it runs build/bench/tallivor_bench.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
files="${1:-200000}"
tree="${2:-/tmp/tallivor-bench-tree}"
bench="$build/bench/tallivor_bench"
runs="${BENCH_RUNS:-3}"
[[ -x "$bench" ]] || { echo "build first: $bench is missing" >&2; exit 1; }

if [[ "$(cat "$tree/.generated" 2>/dev/null)" != "$files" ]]; then
    echo "generating $files files in $tree ..."
    rm -rf "$tree"
    python3 - "$tree" "$files" <<'PY'
import os, random, sys
top, total = sys.argv[1], int(sys.argv[2])
random.seed(1996)
exts = ["txt", "TXT", "c", "h", "cpp", "o", "jpg", "png", "gz", "tar.gz", "so", "py", "md", "html", "css",
        "js", "json", "xml", "log", "dat", "bin", "pdf", "doc", "zip", "lst", ""] + [f"x{i}" for i in range(60)]
per_folder = 100
folders = (total + per_folder - 1) // per_folder
made = 0
for f in range(folders):
    # Three levels: 20 x 10 x n folders.
    folder = os.path.join(top, f"a{f % 20}", f"b{(f // 20) % 10}", f"c{f // 200}")
    os.makedirs(folder, exist_ok=True)
    for i in range(min(per_folder, total - made)):
        ext = random.choice(exts)
        name = (("." if i % 50 == 0 else "") + f"file{i}" + ("." + ext if ext else ""))
        fd = os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644)
        os.ftruncate(fd, random.randrange(0, 65536))  # sparse: sizes without the disk space
        os.close(fd)
        made += 1
with open(os.path.join(top, ".generated"), "w") as marker:
    marker.write(str(total))
PY
fi

# Each round times every command once, in turn, so that load from other work
# on the machine falls on all of them alike; each figure is the best round.
# A first, untimed round warms the caches.
names=(du find tally count walk events)
declare -A best_ns
run() {
    case "$1" in
        du) du -sb "$tree" ;;
        find) find "$tree" -type f ;;
        tally | count) "$bench" "$tree" ;;
        walk) "$bench" "$tree" --walk-only ;;
        events) "$bench" "$tree" --not-quiet ;;
    esac
}
export QT_QPA_PLATFORM=offscreen
for name in "${names[@]}"; do run "$name" >/dev/null 2>&1 || true; done
for _ in $(seq "$runs"); do
    for name in "${names[@]}"; do
        if [[ $name == count ]]; then
            # The count's own time as the program measures it (no process start).
            s=$(run count 2>/dev/null | awk '/^seconds/ {print $2}')
            ns=$(awk -v s="$s" 'BEGIN {printf "%.0f", s * 1e9}')
        else
            start=$(date +%s%N); run "$name" >/dev/null 2>&1 || true; end=$(date +%s%N)
            ns=$((end - start))
        fi
        if [[ -z "${best_ns[$name]:-}" || $ns -lt ${best_ns[$name]} ]]; then best_ns[$name]=$ns; fi
    done
done
du_ns=${best_ns[du]} find_ns=${best_ns[find]} tally_ns=${best_ns[tally]}
walk_ns=${best_ns[walk]} events_ns=${best_ns[events]} count_ns=${best_ns[count]}

echo
echo "tree: $tree ($(find "$tree" -type f | wc -l) files, $(find "$tree" -type d | wc -l) folders)"
echo "du -sb bytes:        $(du -sb "$tree" | cut -f1) (includes the folders' own sizes)"
echo "find -type f bytes:  $(find "$tree" -type f -printf '%s\n' | awk '{s+=$1} END {printf "%.0f", s}')"
QT_QPA_PLATFORM=offscreen "$bench" "$tree" | sed 's/^/tallivor: /'
echo
awk -v du="$du_ns" -v find="$find_ns" -v tally="$tally_ns" -v walk="$walk_ns" -v events="$events_ns" -v count="$count_ns" 'BEGIN {
    printf "%-44s %9.3f s\n", "du -sb", du / 1e9
    printf "%-44s %9.3f s\n", "find -type f", find / 1e9
    printf "%-44s %9.3f s\n", "tallivor Quiet count (window, process start)", tally / 1e9
    printf "%-44s %9.3f s\n", "tallivor Quiet count, in-process time", count / 1e9
    printf "%-44s %9.3f s\n", "tallivor walk only (no window)", walk / 1e9
    printf "%-44s %9.3f s\n", "tallivor count, Quiet mode off", events / 1e9
    printf "ratio tallivor / du -sb:        %.2f\n", tally / du
    printf "ratio tallivor / find -type f:  %.2f\n", tally / find
    printf "ratio in-process count / du -sb: %.2f\n", count / du
    printf "ratio walk only / du -sb:       %.2f\n", walk / du
    printf "ratio Quiet off / du -sb:       %.2f\n", events / du
}'
