#!/usr/bin/env bash
# What verifying after writing costs: the engine writes a new zip of the
# corpus and of 100,000 small files without and with the read-back (zip
# engine property 42, KW_VERIFY), and updates 10 changed files of a zip of
# each; beside them, Info-ZIP's own check of the same archive (`zip -T`).
# The inputs are those of scripts/bench-speed.sh (the same work folder can be
# shared). Not a test: it prints figures.
#   scripts/bench-verify.sh [work folder]
# Environment: RUNS (runs per figure, median; default 3), CORES (taskset
# list; default 0,1), ROWS (a subset of "corpus small").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
bench="$build/tools/zipengine_bench"
[ -x "$bench" ] || cmake --build "$build" --target zipengine_bench >/dev/null
work="${1:-$(mktemp -d /tmp/verifybench.XXXXXX)}"
mkdir -p "$work"; work="$(cd "$work" && pwd)"
runs="${RUNS:-3}"
cores="${CORES:-0,1}"
rows="${ROWS:-corpus small}"
want() { [[ " $rows " == *" $1 "* ]]; }

if want corpus && [ ! -f "$work/.corpus-ready" ]; then
    rm -rf "$work/corpus"
    python3 "$root/scripts/bench-zipengine-corpus.py" "$work/corpus"
    touch "$work/.corpus-ready"
fi
if want small && [ ! -f "$work/.small-ready" ]; then
    rm -rf "$work/small"
    # The tree of bench-speed.sh: 100 folders of 1000 files of 0..3000 bytes.
    python3 - "$work/small" <<'PY'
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
PY
    touch "$work/.small-ready"
fi

# Median wall time of RUNS runs of "prepare; command", pinned to the cores.
median() {
    local prepare=$1; shift
    local times=()
    for _ in $(seq "$runs"); do
        eval "$prepare"
        local start end
        start=$(date +%s%N)
        taskset -c "$cores" "$@" >/dev/null 2>&1 || echo "FAILED: $*" >&2
        end=$(date +%s%N)
        times+=("$(awk -v ns="$((end - start))" 'BEGIN { printf "%.3f", ns / 1e9 }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p"
}

# Touches 10 files of the tree (a second later), as the update row of bench-speed.sh.
touch_ten() {
    local folder=$1
    find "$folder" -type f | sort | awk 'NR % 997 == 1' | head -10 | while read -r f; do
        touch -d "@$(( $(date +%s) + 5 ))" "$f"
    done
}

printf '%-34s %9s %9s %9s %9s\n' "job (cores $cores, median of $runs)" "no check" "verified" "cost" "zip -T"
for row in corpus small; do
    want "$row" || continue
    src="$work/$row"
    label=$([ "$row" = corpus ] && echo "corpus" || echo "100,000 small files")
    off=$(median "rm -f '$work/v.zip'" env KW_VERIFY=0 "$bench" zip "$work/v.zip" "$src" 5)
    on=$(median "rm -f '$work/v.zip'" env KW_VERIFY=2 "$bench" zip "$work/v.zip" "$src" 5)
    unzip -tqq "$work/v.zip" >/dev/null || echo "the verified archive fails unzip -t" >&2
    peer=$(median ":" zip -T "$work/v.zip")
    printf '%-34s %9s %9s %9s %9s\n' "new zip of the $label" "$off" "$on" \
        "$(awk -v a="$off" -v b="$on" 'BEGIN { printf "%+.3f", b - a }')" "$peer"
    cp "$work/v.zip" "$work/base.zip"
    touch_ten "$src"
    off=$(median "cp '$work/base.zip' '$work/u.zip'" env KW_VERIFY=0 "$bench" update "$work/u.zip" "$src" 5)
    on=$(median "cp '$work/base.zip' '$work/u.zip'" env KW_VERIFY=1 "$bench" update "$work/u.zip" "$src" 5)
    peer=$(median ":" zip -T "$work/u.zip")
    printf '%-34s %9s %9s %9s %9s\n' "update of 10 files, $label" "$off" "$on" \
        "$(awk -v a="$off" -v b="$on" 'BEGIN { printf "%+.3f", b - a }')" "$peer"
done
