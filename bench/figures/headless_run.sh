#!/usr/bin/env bash
# The whole game headless: start-up to the first script line, and the wall time of one frame of
# play (level 1 on the screen, 30000 frames), the time to get there subtracted. Each run is the
# fastest of three.
set -euo pipefail
: "${TOPPLE:?the game binary}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# From the loading screen into level 1.
into_level=$'frames 320\nclick ContinueBtn\nwait 2\nclick PlayBtn\nwait 1\n'

run() {  # script text -> nanoseconds of wall time (fastest of three); fails when the game does
    local start end best=
    for _ in 1 2 3; do
        rm -rf "${data:?}"/*
        start=$(date +%s%N)
        printf '%squit\n' "$1" | "$TOPPLE" --headless --seed 1 --data-dir "$data" >/dev/null 2>"$data.err" || {
            echo "headless_run: the game failed: $(tail -1 "$data.err")" >&2
            return 1
        }
        end=$(date +%s%N)
        if [[ -z "$best" ]] || ((end - start < best)); then best=$((end - start)); fi
    done
    echo "$best"
}
trap 'rm -rf "$data" "$data.err"' EXIT

frames=30000
idle=$(run "")
before=$(run "$into_level")
after=$(run "$into_level""frames $frames"$'\n')
python3 - "$idle" "$before" "$after" "$frames" <<'PY'
import sys
idle, before, after, frames = (int(a) for a in sys.argv[1:])
print("FIGURE headless_startup_ms %.1f ms" % (idle / 1e6))
print("FIGURE headless_play_frame_us %.1f us" % (max(after - before, 0) / 1e3 / frames))
PY
