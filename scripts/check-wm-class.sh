#!/usr/bin/env bash
# Starts each program on a private Xvfb display and checks that the WM_CLASS
# of its window equals the StartupWMClass of its desktop entry, so that docks
# tie the windows to their launcher.
# Usage: check-wm-class.sh PROGRAM-FOLDER SOURCE-FOLDER
# Exits 77 (skipped) when Xvfb or xprop is missing.
set -euo pipefail
bin="$1"
src="$2"
for tool in Xvfb xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# A display number of our own: Xvfb picks a free one and writes it to fd 3.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

failed=0
check() { # program, desktop id, title pattern
    local program="$1" id="$2" title="$3"
    local wanted
    wanted="$(sed -n 's/^StartupWMClass=//p' "$src/share/applications/$id.desktop")"
    "$bin/$program" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    # The program's own top-level window by its exact title, not Qt's 1x1
    # group leader (which has no class) nor a splash that may go at once:
    # looked up until its class can be read.
    local class=""
    for _ in $(seq 150); do
        local window
        window="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\": (" | grep -v '": ()' | grep -oE '0x[0-9a-f]+' | head -n1 || true)"
        if [ -n "$window" ]; then
            # WM_CLASS(STRING) = "instance", "class"
            class="$(xprop -id "$window" WM_CLASS 2>/dev/null | sed -n 's/.*", "\(.*\)"$/\1/p' || true)"
            [ -n "$class" ] && break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$class" ]; then
        echo "FAIL $program: no window titled $title showed a class"
        failed=1
    elif [ "$class" = "$wanted" ]; then
        echo "ok   $program: WM_CLASS class $class"
    else
        echo "FAIL $program: WM_CLASS class '$class', desktop entry says '$wanted'"
        failed=1
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
check kestrow org.fernhollow.Kestrow "Kestrow Pro"
check tallivor org.fernhollow.Tallivor "Tallivor File Summarizer"
check vnstampo org.fernhollow.VNStampo "File Date/Time"
exit "$failed"
