#!/usr/bin/env bash
# The whole game headless: process start to the first script line (the loading scene built, no
# frame drawn: a window's start is first_frame_ms in window.sh). Median of five runs.
set -euo pipefail
: "${TOPPLE:?the game binary}"
data=$(mktemp -d)
trap 'rm -rf "$data" "$data.err"' EXIT

times=()
for _ in 1 2 3 4 5; do
    rm -rf "${data:?}"/*
    start=$(date +%s%N)
    printf 'quit\n' | XDG_CACHE_HOME="$data/cache" "$TOPPLE" --headless --seed 1 --data-dir "$data" >/dev/null 2>"$data.err" || {
        echo "headless_run: the game failed: $(tail -1 "$data.err")" >&2
        exit 1
    }
    end=$(date +%s%N)
    times+=($((end - start)))
done
python3 - "${times[@]}" <<'PY'
import statistics, sys
ms = [int(a) / 1e6 for a in sys.argv[1:]]
print("FIGURE headless_startup_ms %.1f ms" % statistics.median(ms))
print("bench: headless_startup_ms %.1f ms (min %.1f, max %.1f, %d runs)" % (statistics.median(ms), min(ms), max(ms), len(ms)),
      file=sys.stderr)
PY
