#!/usr/bin/env bash
# Kills a spanned write (the engine's driver, zipengine_bench span, writing a
# split set in parts of PART_KB into one folder, over the set written there
# before) with SIGKILL at a random moment, and checks after each kill that
# 7-Zip reads the old set or the new one (`7zz t`), and that the next write
# leaves the new set and nothing else: no work file on the medium, no work
# folder in the temporary folder. Not run by CI: it prints a table of the
# kills and a verdict, and exits non-zero when a check failed.
#   scripts/kill-span.sh [work folder]
# Environment: ROUNDS (default 20), SRC_MB (size of the source tree, default
# 160), PART_KB (part size, default 16384), CORES (default 5-8), SEED.
set -euo pipefail
shopt -s nullglob
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
bench="$build/tools/zipengine_bench"
helper="$root/scripts/kill-span.py"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 2; }
command -v 7zz >/dev/null || { echo "7zz (7-Zip) is needed" >&2; exit 2; }
work="${1:-$(mktemp -d /tmp/killspan.XXXXXX)}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
rounds="${ROUNDS:-20}"
src_mb="${SRC_MB:-160}"
part=$(( ${PART_KB:-16384} * 1024 ))
cores="${CORES:-5-8}"
RANDOM="${SEED:-2323}"
src="$work/src" medium="$work/medium" tmp="$work/tmp" state="$work/state"
set_zip="$medium/Backup.zip"
mkdir -p "$medium" "$tmp" "$state"

py() { python3 "$helper" "$@"; }
now() { echo "${EPOCHREALTIME/./}"; }   # microseconds
secs() { printf '%d.%03d' $(( $1 / 1000000 )) $(( $1 % 1000000 / 1000 )); }
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
span() { TMPDIR="$tmp" timeout 300 taskset -c "$cores" "$bench" span "$set_zip" "$src" "$part"; }

# What lies in the medium besides Backup.z01 .. Backup.zip (the parts the
# last part names), and everything in the temporary folder; empty: nothing.
left_behind() {
    local count extra=() f i expected=()
    count=$(python3 -c "import sys,struct
d=open(sys.argv[1],'rb').read()
i=d.rfind(b'PK\x05\x06'); print(struct.unpack('<H',d[i+4:i+6])[0]+1 if i>=0 else 1)" "$set_zip" 2>/dev/null || echo 1)
    for ((i = 1; i < count; i++)); do expected+=("$(printf 'Backup.z%02d' "$i")"); done
    expected+=("Backup.zip")
    for f in "$medium"/* "$medium"/.[!.]*; do
        f="${f##*/}"
        [[ " ${expected[*]} " == *" $f "* ]] || extra+=("medium/$f")
    done
    for i in "${expected[@]}"; do [ -e "$medium/$i" ] || extra+=("missing:$i"); done
    for f in "$tmp"/* "$tmp"/.[!.]*; do extra+=("tmp/${f##*/}"); done
    echo "${extra[*]:-}"
}
# The work files at the kill: "parts:COUNT/BYTES" (work parts on the
# medium), "journal" (a set being put in place), "tmp:BYTES" (the temporary
# work folder), or "none".
work_at_kill() {
    local list=() f n=0 bytes=0 t=0
    for f in "$medium"/_z??????; do n=$((n + 1)); bytes=$((bytes + $(stat -c %s "$f" 2>/dev/null || echo 0))); done
    [ "$n" -eq 0 ] || list+=("parts:$n/$bytes")
    [ ! -e "$medium/.kw-span-commit" ] || list+=("journal")
    for f in "$tmp"/kw-span-*/*; do t=$((t + $(stat -c %s "$f" 2>/dev/null || echo 0))); done
    [ -z "$(echo "$tmp"/kw-span-*)" ] || list+=("tmp:$t")
    [ ${#list[@]} -eq 0 ] && echo none || (IFS=,; echo "${list[*]}")
}

if [ ! -f "$work/.tree-ready" ]; then
    rm -rf "$src"; mkdir -p "$src"
    echo "making the source tree ($src_mb MB) ..."
    py make "$src" "$src_mb" >/dev/null
    touch "$work/.tree-ready"
fi
[ -f "$work/.rounds" ] || echo 0 > "$work/.rounds"
if [ ! -f "$set_zip" ]; then
    echo "writing the first set ..."
    span >/dev/null || { echo "the first spanned write failed"; exit 1; }
fi
7zz t "$set_zip" >/dev/null || { echo "the first set fails 7zz t"; exit 1; }

# An uncut write: sets $took (microseconds) and $parts_from / $parts_until
# (when work parts were first and last seen on the medium), returns the
# driver's status.
uncut() {
    local start pid status=0 t
    parts_from="" parts_until=""
    start=$(now)
    TMPDIR="$tmp" taskset -c "$cores" "$bench" span "$set_zip" "$src" "$part" >"$work/.out" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        if [ $(( $(now) - start )) -gt 300000000 ]; then kill -9 "$pid"; break; fi   # it hangs
        t=$(( $(now) - start ))
        if [ -n "$(echo "$medium"/_z??????)" ]; then [ -n "$parts_from" ] || parts_from=$t; parts_until=$t; fi
        sleep 0.005
    done
    wait "$pid" || status=$?
    took=$(( $(now) - start ))
    return "$status"
}
prepare_round() {
    local n; n=$(( $(cat "$work/.rounds") + 1 )); echo "$n" > "$work/.rounds"
    py save "$set_zip" "$state/old.json" >/dev/null
    py change "$src" "$n" >/dev/null
    py tree "$src" "$state/new.json" >/dev/null
}

echo "measuring an uncut write ..."
prepare_round
uncut || fail "the uncut write exited with $?: $(cat "$work/.out")"
[ "$(py state "$set_zip" "$state/old.json" "$state/new.json")" = new ] || fail "the uncut write did not write the new set"
measured=$took from=${parts_from:-0} until=${parts_until:-$took}
set_parts=$(ls "$medium" | wc -l)
echo "uncut write: $(secs "$took") s, work parts on the medium $(secs "$from")-$(secs "$until") s, $(ls "$medium" | wc -l) parts of $part bytes"

table=()
state_old=0 state_new=0 mid_work=0
slots=($(for i in $(seq 0 $((rounds - 1))); do echo "$RANDOM $i"; done | sort -n | cut -d' ' -f2))
for r in $(seq 1 "$rounds"); do
    prepare_round
    slot=${slots[$((r - 1))]}
    # Odd rounds: at a moment anywhere in the run (one in each of its
    # twentieths, in a shuffled order); even rounds: once the K-th work part
    # is on the medium (K at random up to the set's parts), and a few
    # milliseconds more.
    start=$(now)
    TMPDIR="$tmp" taskset -c "$cores" "$bench" span "$set_zip" "$src" "$part" >/dev/null 2>&1 &
    pid=$!
    if [ $((r % 2)) -eq 1 ]; then
        moment=$(awk -v m="$measured" -v s="$slot" -v u="$RANDOM" -v n="$rounds" 'BEGIN { printf "%d", m * (s + u / 32768) / n }')
        while [ $(( $(now) - start )) -lt "$moment" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
        how="time"
    else
        k=$(( 1 + RANDOM % set_parts ))
        while kill -0 "$pid" 2>/dev/null; do
            w=("$medium"/_z??????)
            [ ${#w[@]} -lt "$k" ] || break
            sleep 0.001
        done
        sleep "$(printf '0.%03d' $(( RANDOM % 50 )))"
        moment=$(( $(now) - start ))
        how="part$k"
    fi
    early=0
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; else early=1; fi
    wait "$pid" 2>/dev/null || true
    at_kill=$(work_at_kill)
    [ "$at_kill" = none ] || mid_work=$((mid_work + 1))
    verdict=ok
    tested=pass; 7zz t "$set_zip" >/dev/null 2>&1 || { tested=FAIL; fail "round $r: 7zz t fails after the kill"; verdict=FAIL; }
    after_kill=$(py state "$set_zip" "$state/old.json" "$state/new.json")
    case $after_kill in
        old) state_old=$((state_old + 1)) ;;
        new) state_new=$((state_new + 1)) ;;
        *) fail "round $r: the set after the kill is $after_kill"; verdict=FAIL ;;
    esac
    status=0; uncut || status=$?   # the next write
    # The next rounds are timed by this write, when it did the whole work.
    if [ "$status" -eq 0 ] && [ -n "$parts_from" ]; then measured=$took; fi
    [ "$status" -eq 0 ] || { fail "round $r: the next write exited with $status: $(head -c 300 "$work/.out")"; verdict=FAIL; }
    [ "$(py state "$set_zip" "$state/old.json" "$state/new.json")" = new ] || { fail "round $r: the next write did not leave the new set"; verdict=FAIL; }
    7zz t "$set_zip" >/dev/null 2>&1 || { fail "round $r: 7zz t fails after the next write"; verdict=FAIL; }
    left=$(left_behind)
    [ -z "$left" ] || { fail "round $r: left behind after the next write: $left"; verdict=FAIL; }
    [ "$early" -eq 0 ] || after_kill="$after_kill(ended-before-kill)"
    table+=("$(printf '%5d %-6s %7s %6s %-36s %6s %-9s %7s %-10s %s' "$r" "$how" "$(secs "$moment")" \
        "$(awk "BEGIN{printf \"%.0f%%\", 100*$moment/$measured}")" "$at_kill" "$tested" "$after_kill" \
        "$(secs "$took")" "${left:-none}" "$verdict")")
done

echo
echo "set $(basename "$set_zip"): $(ls "$medium" | wc -l) parts, $(du -cb "$medium"/* | tail -1 | cut -f1) bytes; cores $cores"
printf '%5s %-6s %7s %6s %-36s %6s %-9s %7s %-10s %s\n' round "kill" "kill s" "of run" "work files at the kill" \
    "7zz t" "set" "next s" "left" verdict
printf '%s\n' "${table[@]}"
echo "kills with work files present: $mid_work of $rounds; set after the kill: old $state_old, new $state_new"
if [ "$failures" -eq 0 ]; then echo "VERDICT: PASS (old or new set readable, nothing left behind)"; else echo "VERDICT: FAIL ($failures failed checks)"; fi
[ "$failures" -eq 0 ]
