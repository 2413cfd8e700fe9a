#!/usr/bin/env bash
# The real window on a bare X server (Xvfb, no window manager): --fullscreen covers the display,
# F11 goes back to the window's own size and place and again to fullscreen, and the store keeps
# the windowed size with the fullscreen state, and the GL driver was loaded ahead of the window.
# Skipped (77) without Xvfb, xwininfo or xdotool.
#   fullscreen_test.sh TOPPLE_BINARY
set -euo pipefail
game=$1
for tool in xvfb-run xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/inside.sh" <<'INSIDE'
set -u
game=$1 data=$2
touch "$data.started"
fail() { echo "FAIL: $*" >&2; kill -TERM "$pid" 2>/dev/null; exit 1; }
geometry() { xwininfo -root -tree | sed -n 's/.*"Topple": ("topple" "topple")  *\([0-9x+-]*\) .*/\1/p' | head -1; }
# waits until the window's geometry is $1 (up to 40 s: a busy machine starts the game slowly)
expect() {
    for _ in $(seq 400); do [[ $(geometry) == "$1" ]] && return 0; sleep 0.1; done
    fail "$2: the window is $(geometry), not $1"
}
# In a sanitizer build, the X and GL libraries' own allocations still held at exit (libdbus, the
# Mesa driver) are not this test's business; leaks are checked by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$game" --data-dir "$data" --fullscreen --window 640x400 2>/dev/null &
pid=$!
expect 1024x768+0+0 "--fullscreen"
xdotool mousemove 512 384  # inside the window either way: with no window manager, keys follow the pointer
xdotool key F11
expect 640x400+192+184 "F11 back to the window"
xdotool key F11
expect 1024x768+0+0 "F11 to fullscreen again"
kill -TERM "$pid"
wait "$pid" || fail "the game did not end cleanly"
INSIDE
# Several xvfb-run on one machine can race for a display number: a server that did not start
# is tried again; a failure inside it is the test's.
started=0
for attempt in 1 2 3; do
    if xvfb-run -a -s "-screen 0 1024x768x24" bash "$tmp/inside.sh" "$game" "$tmp/data"; then
        started=1
        break
    fi
    [[ -f $tmp/data.started ]] && exit 1
    sleep 1
done
((started)) || { echo "SKIP: Xvfb did not start"; exit 77; }
python3 - "$tmp/data/settings.json" <<'PY'
import json, sys
keys = {k: v for k, v in json.load(open(sys.argv[1])).items() if k.startswith("Window")}
want = {"WindowFullscreen": 1, "WindowWidth": 640, "WindowHeight": 400, "WindowX": 192, "WindowY": 184}
sys.exit(0 if keys == want else "FAIL: remembered " + str(keys))
PY
# With an OpenGL renderer, its GL driver was loaded on a thread of its own before the renderer
# asked for it.
if grep -q "Window: renderer opengl" "$tmp/data/topple.log"; then
    grep -q "its GL driver was loaded ahead of it" "$tmp/data/topple.log" || { echo "FAIL: the GL driver was not loaded ahead" >&2; exit 1; }
fi
echo "fullscreen without a window manager: OK"
