#!/usr/bin/env bash
# The full level verification (every level, 20 seeds, three aspects, all cores): its figures.
set -euo pipefail
bin="${TOPPLE_BUILD:-build/release}/topple-levels"
[[ -x "$bin" ]] || { echo "levels.sh: no $bin" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
"$bin" verify --seeds 20 --jobs "$(nproc)" >"$out" || status=$?
cat "$out" >&2
grep -E '^FIGURE ' "$out"
exit "$status"
