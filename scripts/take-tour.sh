#!/usr/bin/env bash
# Retakes the screenshots of docs/tour/: the three programs and Kestrow's
# first-run About window at a scale factor of 2, in Qt's own light palette and
# in GTK's dark Adwaita palette (needs Xvfb, xdotool, ImageMagick and
# qt6-gtk-platformtheme). Runs a copy of build/bin in a scratch home.
# Usage: scripts/take-tour.sh [display number, default 73]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
display=:${1:-73}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$here/build/bin" "$work/prog"
mkdir -p "$here/docs/tour"
Xvfb "$display" -screen 0 2560x1600x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=xcb

window_of() { xdotool search --name "$1" 2>/dev/null | tail -1; }
keep() { convert "$work/shot.png" -strip -colors 256 -define png:compression-level=9 "PNG8:$here/docs/tour/$1.png"; }

for look in light dark; do
    if [ "$look" = dark ]; then export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
    else unset QT_QPA_PLATFORMTHEME GTK_THEME; fi
    rm -rf "$work/home" "$work/prog/KESTROW.INI"
    mkdir -p "$work/home/run" && chmod 700 "$work/home/run"
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
        XDG_RUNTIME_DIR=$work/home/run

    # Kestrow's first run: the About window, then the main window.
    "$work/prog/kestrow" >/dev/null 2>&1 &
    program=$!
    sleep 4
    about=$(window_of "^About Kestrow$")
    import -window "$about" "$work/shot.png" && keep "about-$look"
    xdotool windowfocus "$about" key Return
    sleep 1
    for hint in $(xdotool search --name "Kestrow Hints" 2>/dev/null); do xdotool windowmove "$hint" 2400 1500; done
    sleep 0.5
    import -window "$(window_of "^Kestrow Pro$")" "$work/shot.png" && keep "kestrow-$look"
    kill "$program"

    for pair in "tallivor:Tallivor File Summarizer" "vnstampo:File Date/Time"; do
        name=${pair%%:*}
        "$work/prog/$name" "$work" >/dev/null 2>&1 &
        program=$!
        sleep 3
        import -window "$(window_of "${pair#*:}")" "$work/shot.png" && keep "$name-$look"
        kill "$program"
        sleep 0.5
    done
done
ls -l "$here/docs/tour"
