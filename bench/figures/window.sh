#!/usr/bin/env bash
# Figures of the game in a real window, under Xvfb when no display is set (SDL's default renderer,
# OpenGL on llvmpipe here), each the median of several runs taken in turn with the yardstick:
#   first_frame_ms              exec of `topple` to its first presented frame (a preloaded hook
#                               stamps the moment SDL_RenderPresent returns), second start (the
#                               art cache warm, as a player meets it every day)
#   first_frame_cold_ms         the same with an empty cache folder (the very first start)
#   first_frame_bare_sdl_ms     the same for a bare SDL2 window with a renderer, built by the bench
#   first_frame_ratio_bare_sdl  first_frame_ms / first_frame_bare_sdl_ms
#   cpu_idle_menu_pct, cpu_play_pct, draw_cpu_frame_ms, rss_play_mb   (see bench/tools/play_window.cpp)
#   rss_bare_sdl_mb, rss_bare_textured_mb   the floor under rss_play_mb: the bare window's peak
#                               memory, clearing only and drawing one texture through a render
#                               target (see bench/tools/bare_window.cpp)
# The spread (min, max, runs) of each goes to stderr.
set -euo pipefail
: "${TOPPLE:?the game binary}"
build=${TOPPLE_BUILD:-$(dirname "$TOPPLE")}
for f in topple_bare_window topple_play_window topple_present_hook.so; do
    [[ -e "$build/$f" ]] || { echo "window.sh: no $build/$f" >&2; exit 1; }
done
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
# A real window: not the dummy video driver the other figures run with.
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
exec python3 "$(dirname "$0")/../tools/window_figures.py" "$TOPPLE" "$build"
