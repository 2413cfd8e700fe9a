#!/usr/bin/env bash
# The whole game headless: start-up to the first script line, and wall time per frame over 600
# frames (10 s of game time), the start-up subtracted.
set -euo pipefail
: "${TOPPLE:?the game binary}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

run() {  # frames -> nanoseconds of wall time
    local start end
    start=$(date +%s%N)
    printf 'frames %d\nquit\n' "$1" | "$TOPPLE" --headless --seed 1 --data-dir "$data" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $((end - start))
}

frames=600
idle=$(run 0)
busy=$(run "$frames")
python3 - "$idle" "$busy" "$frames" <<'PY'
import sys
idle, busy, frames = (int(a) for a in sys.argv[1:])
print("FIGURE headless_startup_ms %.1f ms" % (idle / 1e6))
print("FIGURE headless_frame_us %.1f us" % (max(busy - idle, 0) / 1e3 / frames))
PY
