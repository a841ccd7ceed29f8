#!/usr/bin/env bash
# Kills the program a user runs (kestrow /S NAME /A, offscreen) with SIGKILL
# in the middle of large updates and extractions, and checks after each kill
# that nothing was lost and that the next run leaves nothing behind. Not run
# by CI: it prints a table of the kills and a verdict, and exits non-zero when
# a check failed.
#   scripts/kill-update.sh [work folder]
# Environment: ROUNDS (update kills, default 20), XROUNDS (extraction kills,
# default 2), CORES (the cores the program runs on, default 5-8), SMALL (small
# files, default 4000), BIG_MB (size of each of the 3 big files, default 80),
# ADD_MB (the big file added each round, default 24), SHARE (part of the small
# files changed each round, default 0.4), SEED (of the kill moments).
# Every fourth round puts the work file on another file system (/dev/shm), so
# the new archive is copied beside the old one before the rename.
set -euo pipefail
shopt -s nullglob
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTROW_BUILD_DIR:-$root/build}"
program="$build/bin/kestrow"
helper="$root/scripts/kill-update.py"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
work="${1:-$(mktemp -d /tmp/killupdate.XXXXXX)}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
rounds="${ROUNDS:-20}"
xrounds="${XROUNDS:-2}"
cores="${CORES:-5-8}"
small="${SMALL:-4000}"
big_mb="${BIG_MB:-80}"
add_mb="${ADD_MB:-24}"
share="${SHARE:-0.4}"
RANDOM="${SEED:-4242}"
setdir="$(dirname "$program")"   # the program reads its sets from its own folder
src="$work/src" arc="$work/arc" xt="$work/xt" state="$work/state"
tmp_same="$work/tmp"                       # same file system as the archive
tmp_other="$(mktemp -d /dev/shm/killupdate.XXXXXX)"  # another one
mkdir -p "$arc" "$xt" "$state" "$tmp_same" "$work/xdg"
chmod 700 "$work/xdg"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/xdg"
trap 'rm -f "$setdir/KILLUPD.SET" "$setdir/KILLX.SET"; rm -rf "$tmp_other"' EXIT

py() { taskset -c "$cores" python3 "$helper" "$@"; }
writeset() {  # NAME, then the lines of the set
    local name=$1; shift
    printf 'KestrowVer=32.00\r\n' > "$setdir/$name.SET"
    for line in "$@"; do printf '%s\r\n' "$line" >> "$setdir/$name.SET"; done
}
now() { echo "${EPOCHREALTIME/./}"; }      # microseconds
secs() { printf '%d.%03d' $(( $1 / 1000000 )) $(( $1 % 1000000 / 1000 )); }
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
program_files() { ls -A "$setdir" | grep -v -e '^KILLUPD.SET$' -e '^KILLX.SET$' | sort; }

# Work files and partial files of the engines wherever a run may leave them.
work_files() { local f; for f in "$arc"/_z?????? "$tmp_same"/_z?????? "$tmp_other"/_z??????; do echo "$f"; done; }
partial_files() { find "$xt" -name '.~kw*' 2>/dev/null; }
work_file_sizes() {  # "none" or name:size,...
    local list=() f
    for f in $(work_files); do list+=("${f#"$work"/}:$(stat -c %s "$f" 2>/dev/null || echo gone)"); done
    [ ${#list[@]} -eq 0 ] && echo none || (IFS=,; echo "${list[*]}")
}

# An uncut run: sets $took (microseconds) and $phase ("first-last" moments the
# work file was seen, in seconds), returns the program's exit status.
uncut() {  # set name
    local start pid first="" last="" t status
    start=$(now)
    TMPDIR="$run_tmp" taskset -c "$cores" "$program" /S "$1" /A >/dev/null 2>"$work/.stderr" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        if [ $(( $(now) - start )) -gt 300000000 ]; then   # 5 minutes: it hangs
            kill -9 "$pid"; wait "$pid" 2>/dev/null || true; took=$(( $(now) - start )); phase=hung; return 124
        fi
        if [ -n "$(work_files)$(partial_files)" ]; then
            t=$(( $(now) - start )); [ -n "$first" ] || first=$t; last=$t
        fi
        sleep 0.01
    done
    status=0; wait "$pid" || status=$?
    took=$(( $(now) - start ))
    phase=$([ -n "$first" ] && echo "$(secs "$first")-$(secs "$last")" || echo "-")
    phase_first=${first:-0} phase_last=${last:-$took}
    return "$status"
}

# A run killed `moment` microseconds after its start: sets $at_kill.
killed() {  # set name, moment
    local start pid
    start=$(now)
    TMPDIR="$run_tmp" taskset -c "$cores" "$program" /S "$1" /A >/dev/null 2>"$work/.stderr" &
    pid=$!
    while [ $(( $(now) - start )) -lt "$2" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"; wait "$pid" 2>/dev/null || true
        killed_early=0
    else
        wait "$pid" 2>/dev/null || true
        killed_early=1   # it had ended before the moment
    fi
    at_kill="$(work_file_sizes)"
}

# --- the source tree and its archive ------------------------------------------
if [ ! -f "$work/.tree-ready" ]; then
    rm -rf "$src"; mkdir -p "$src"
    echo "making the source tree ($small small files, 3 x $big_mb MB) ..."
    py make "$src" "$small" "$big_mb" >/dev/null
    touch "$work/.tree-ready"
fi
writeset KILLUPD "SourcePath=$src" "SourceSpec=*.*" "TargetPath=$arc" "TargetFile=tree" \
    "SubDirFiles=1" "DirPathBelow=1" "FullPath=0" "UpdateZip=1"
program_before="$(program_files)"
run_tmp="$tmp_same"
zip=""
for f in "$arc"/*.zip "$arc"/*.ZIP; do zip="$f"; done
if [ -z "$zip" ]; then
    echo "zipping it through the program ..."
    uncut KILLUPD || { echo "the first zip failed ($?)"; cat "$work/.stderr"; exit 1; }
    for f in "$arc"/*.zip "$arc"/*.ZIP; do zip="$f"; done
fi
[ -n "$zip" ] || { echo "no archive made in $arc"; exit 1; }
unzip -tq "$zip" >/dev/null || { echo "the first archive fails unzip -t"; exit 1; }
echo "archive $(basename "$zip"): $(stat -c %s "$zip") bytes, $(py zipman "$zip" "$state/old.json") entries"

# One round of changes and the listings before and after the update.
# The rounds are numbered on from the last run of the script in this work
# folder, so that the changed files are always newer than their entries.
[ -f "$work/.rounds" ] || echo 0 > "$work/.rounds"
prepare_round() {
    local n; n=$(( $(cat "$work/.rounds") + 1 )); echo "$n" > "$work/.rounds"
    py zipman "$zip" "$state/old.json" >/dev/null
    py change "$src" "$n" "$share" "$add_mb" >/dev/null
    py tree "$src" "$state/tree.json" >/dev/null
    py expect "$state/old.json" "$state/tree.json" "$state/new.json" >/dev/null
}

# What a run left beside the archive, in the temporary folders and in the
# program's folder; empty when nothing.
left_behind() {
    local extra=() f
    for f in "$arc"/* "$arc"/.[!.]*; do [ "$f" = "$zip" ] || extra+=("${f#"$work"/}"); done
    for f in "$tmp_same"/* "$tmp_same"/.[!.]* "$tmp_other"/* "$tmp_other"/.[!.]*; do extra+=("${f#"$work"/}"); done
    [ "$(program_files)" = "$program_before" ] || extra+=("program-folder-changed")
    echo "${extra[*]:-}"
}

# --- measuring an uncut update ------------------------------------------------
echo "measuring an uncut update ..."
prepare_round
uncut KILLUPD || { fail "uncut update exited with $?"; cat "$work/.stderr"; }
[ "$(py state "$zip" "$state/old.json" "$state/new.json")" = new ] || fail "the uncut update did not write the new entries"
measured=$took
echo "uncut update: $(secs "$took") s, work file present $phase s"

# --- the killed updates ----------------------------------------------------------
# The moments: one in each twentieth of the measured length, at a uniform
# place inside it, the twentieths in a shuffled order over the rounds.
slots=($(for i in $(seq 0 $((rounds - 1))); do echo "$RANDOM $i"; done | sort -n | cut -d' ' -f2))
table=()
mid_write=0 state_old=0 state_new=0
for r in $(seq 1 "$rounds"); do
    run_tmp="$tmp_same"; place="same-fs"
    if [ $((r % 4)) -eq 0 ]; then run_tmp="$tmp_other"; place="other-fs"; fi
    prepare_round
    slot=${slots[$((r - 1))]}
    moment=$(awk -v m="$measured" -v s="$slot" -v u="$RANDOM" -v n="$rounds" 'BEGIN { printf "%d", m * (s + u / 32768) / n }')
    killed KILLUPD "$moment"
    [ "$at_kill" != none ] && mid_write=$((mid_write + 1))
    verdict=ok
    tested=pass; unzip -tq "$zip" >/dev/null 2>&1 || { tested=FAIL; fail "round $r: archive fails unzip -t after the kill"; }
    now_state=$(py state "$zip" "$state/old.json" "$state/new.json")
    case $now_state in
        old) state_old=$((state_old + 1)) ;;
        new) state_new=$((state_new + 1)) ;;
        *) fail "round $r: archive after the kill is $now_state"; verdict=FAIL ;;
    esac
    tree_ok=$(py treecheck "$src" "$state/tree.json")
    [ "$tree_ok" = ok ] || { fail "round $r: source tree after the kill: $tree_ok"; verdict=FAIL; }
    # The next run, uncut.
    status=0; uncut KILLUPD || status=$?
    [ "$status" -eq 0 ] || { fail "round $r: the next update exited with $status"; sed -n 1,5p "$work/.stderr"; verdict=FAIL; }
    after=$(py state "$zip" "$state/old.json" "$state/new.json")
    [ "$after" = new ] || { fail "round $r: after the next update the archive is $after"; verdict=FAIL; }
    unzip -tq "$zip" >/dev/null 2>&1 || { fail "round $r: archive fails unzip -t after the next update"; verdict=FAIL; }
    left=$(left_behind)
    [ -z "$left" ] || { fail "round $r: left behind after the next update: $left"; verdict=FAIL; }
    [ "$tested" = pass ] || verdict=FAIL
    [ "$killed_early" -eq 0 ] || now_state="$now_state(ended-before-kill)"
    table+=("$(printf '%5d %8s %7s %8s %-44s %6s %-9s %8s %-10s %s' "$r" "$place" "$(secs "$moment")" \
        "$(awk "BEGIN{printf \"%.0f%%\", 100*$moment/$measured}")" "$at_kill" "$tested" "$now_state" \
        "$(secs "$took")" "${left:-none}" "$verdict")")
    # The archive grows: the next round is timed by this one's next run when
    # that did the whole update (not when the killed run had ended first).
    [ "$now_state" != old ] || [ "$status" -ne 0 ] || measured=$took
done

# --- killed extractions of a big entry ------------------------------------------
xtable=()
if [ "$xrounds" -gt 0 ]; then
    run_tmp="$tmp_same"
    entry=big2.dat
    writeset KILLX "SourcePath=$arc" "SourceSpec=$(basename "$zip")" "TargetPath=$xt" \
        "TargetFile=$entry" "RestoreDirs=1" "AdvancedStart=1" "AutoOverwrite=1"
    want=$(py filecrc "$src/$entry")
    rm -f "$xt/$entry"
    uncut KILLX || fail "uncut extraction exited with $?"
    xmeasured=$took xfirst=$phase_first xlast=$phase_last
    [ "$(py filecrc "$xt/$entry")" = "$want" ] || fail "the uncut extraction wrote wrong contents"
    echo "uncut extraction of $entry: $(secs "$took") s, partial file present $phase s"
    for x in $(seq 1 "$xrounds"); do
        # Odd rounds extract into an empty target, even ones over a file of the
        # user that must stay whole until the new one is complete.
        if [ $((x % 2)) -eq 1 ]; then rm -f "$xt/$entry"; before=absent; kind=empty
        else printf 'the user'"'"'s own file\n' > "$xt/$entry"; before=$(py filecrc "$xt/$entry"); kind=over-file; fi
        # While the measured run had the entry's partial file.
        moment=$(awk -v a="$xfirst" -v b="$xlast" -v u="$RANDOM" 'BEGIN { printf "%d", a + (b - a) * u / 32768 }')
        killed KILLX "$moment"
        partial=$(partial_files | while read -r f; do echo "${f#"$work"/}:$(stat -c %s "$f")"; done | paste -sd, -)
        verdict=ok
        got=$(py filecrc "$xt/$entry")
        [ "$got" = "$before" ] || [ "$got" = "$want" ] || { fail "extraction $x: target file after the kill is $got"; verdict=FAIL; }
        status=0; uncut KILLX || status=$?
        [ "$status" -eq 0 ] || { fail "extraction $x: the next extraction exited with $status"; verdict=FAIL; }
        [ "$(py filecrc "$xt/$entry")" = "$want" ] || { fail "extraction $x: wrong contents after the next extraction"; verdict=FAIL; }
        leftx=$(partial_files | paste -sd, -)
        [ -z "$leftx" ] || { fail "extraction $x: left behind: $leftx"; verdict=FAIL; }
        xtable+=("$(printf '%5d %-9s %7s %8s %-40s %-10s %-10s %s' "$x" "$kind" "$(secs "$moment")" \
            "$(awk "BEGIN{printf \"%.0f%%\", 100*$moment/$xmeasured}")" "${partial:-none}" \
            "$([ "$got" = "$before" ] && echo kept || echo new)" "${leftx:-none}" "$verdict")")
    done
fi

# --- figures ------------------------------------------------------------------------
echo
echo "archive $(basename "$zip"): $(stat -c %s "$zip") bytes; cores $cores"
printf '%5s %8s %7s %8s %-44s %6s %-9s %8s %-10s %s\n' round workdir "kill s" "of run" \
    "work file at kill (name:bytes)" "unzip" archive "next s" "left" verdict
printf '%s\n' "${table[@]}"
echo "kills with a work file being written: $mid_write of $rounds; archive old $state_old, new $state_new"
if [ ${#xtable[@]} -gt 0 ]; then
    echo
    printf '%5s %-9s %7s %8s %-40s %-10s %-10s %s\n' extr target "kill s" "of run" \
        "partial file at kill (name:bytes)" "target" "left" verdict
    printf '%s\n' "${xtable[@]}"
fi
echo
if [ "$failures" -eq 0 ]; then echo "VERDICT: PASS (nothing lost, nothing left behind)"; else echo "VERDICT: FAIL ($failures failed checks)"; fi
[ "$failures" -eq 0 ]
