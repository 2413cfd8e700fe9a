#!/usr/bin/env python3
"""Windowed figures (see bench/figures/window.sh): runs the game, the bare SDL2 window and the
robot-played game in turn, and prints the median of each figure as a FIGURE line, its spread on
stderr. Usage: window_figures.py TOPPLE BUILD_DIR (a display must be set)."""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

topple, build = sys.argv[1], sys.argv[2]
runs = int(os.environ.get("BENCH_WINDOW_RUNS", "7"))
spans = int(os.environ.get("BENCH_WINDOW_SPANS", "3"))
span_s = os.environ.get("BENCH_WINDOW_SPAN_S", "10")
hook = os.path.join(build, "topple_present_hook.so")
scratch = tempfile.mkdtemp(prefix="topple-window-")
values = {}  # figure -> [values]
units = {}


def record(name, value, unit):
    values.setdefault(name, []).append(value)
    units[name] = unit


def scratch_env(cache):
    env = dict(os.environ)
    for k in ("DATA", "CONFIG", "STATE"):
        env["XDG_%s_HOME" % k] = os.path.join(scratch, k.lower())
    env["XDG_CACHE_HOME"] = cache
    return env


def stop(p):
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def first_frame_ms(argv, env):
    """Milliseconds from just before exec to the first SDL_RenderPresent's return."""
    stamp = os.path.join(scratch, "stamp")
    if os.path.exists(stamp):
        os.unlink(stamp)
    env = dict(env, LD_PRELOAD=hook, TOPPLE_PRESENT_STAMP=stamp)
    t0 = time.monotonic_ns()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    try:
        while time.monotonic() < deadline:
            if os.path.exists(stamp):
                with open(stamp) as f:
                    text = f.read().strip()
                if text:
                    return (int(text) - t0) / 1e6
            if p.poll() is not None:
                raise RuntimeError("%s ended before its first frame" % argv[0])
            time.sleep(0.002)
        raise RuntimeError("%s showed no frame in 30 s" % argv[0])
    finally:
        stop(p)


def game_argv(data):
    os.makedirs(data, exist_ok=True)
    return [topple, "--data-dir", data]


try:
    warm_cache = os.path.join(scratch, "cache-warm")
    # Fill the warm cache with one start that runs long enough to write it.
    p = subprocess.Popen(game_argv(os.path.join(scratch, "data-prime")), env=scratch_env(warm_cache),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(8)
    stop(p)
    bare = [os.path.join(build, "topple_bare_window")]
    for i in range(runs):
        record("first_frame_bare_sdl_ms", first_frame_ms(bare, scratch_env(warm_cache)), "ms")
        cold = os.path.join(scratch, "cache-cold-%d" % i)
        record("first_frame_cold_ms", first_frame_ms(game_argv(os.path.join(scratch, "data-c%d" % i)),
                                                     scratch_env(cold)), "ms")
        shutil.rmtree(cold, ignore_errors=True)
        record("first_frame_ms", first_frame_ms(game_argv(os.path.join(scratch, "data-w%d" % i)),
                                                scratch_env(warm_cache)), "ms")
        record("first_frame_ratio_bare_sdl", values["first_frame_ms"][-1] / values["first_frame_bare_sdl_ms"][-1],
               "x")
    robot = os.path.join(build, "topple_play_window")
    for i in range(spans):
        for mode in ("menu", "play"):
            out = subprocess.run([robot, mode, span_s], env=scratch_env(os.path.join(scratch, "cache-robot")),
                                 capture_output=True, text=True, timeout=180)
            if out.returncode != 0:
                raise RuntimeError("play_window %s failed: %s" % (mode, out.stderr.strip()[-300:]))
            for line in out.stdout.splitlines():
                parts = line.split()
                if len(parts) == 4 and parts[0] == "FIGURE":
                    record(parts[1], float(parts[2]), parts[3])
        # The floor under rss_play_mb: the bare window, clearing only and drawing one texture
        # through a render target, read at the same moment (two seconds, then the span).
        for mode in ("clear", "textured"):
            out = subprocess.run(bare + [mode, str(float(span_s) + 2)], env=scratch_env(os.path.join(scratch, "cache-robot")),
                                 capture_output=True, text=True, timeout=180)
            if out.returncode != 0:
                raise RuntimeError("bare_window %s failed: %s" % (mode, out.stderr.strip()[-300:]))
            for line in out.stdout.splitlines():
                parts = line.split()
                if len(parts) == 4 and parts[0] == "FIGURE":
                    record(parts[1], float(parts[2]), parts[3])
finally:
    shutil.rmtree(scratch, ignore_errors=True)

# The ratio of the medians (each run's own ratio is in the spread line).
ratios = values.pop("first_frame_ratio_bare_sdl", [])
for name, vs in values.items():
    med = statistics.median(vs)
    print("FIGURE %s %.4g %s" % (name, med, units[name]))
    print("window: %s median %.4g %s (min %.4g, max %.4g, %d runs)" % (name, med, units[name], min(vs), max(vs), len(vs)),
          file=sys.stderr)
if ratios:
    med = statistics.median(values["first_frame_ms"]) / statistics.median(values["first_frame_bare_sdl_ms"])
    print("FIGURE first_frame_ratio_bare_sdl %.3f x" % med)
    print("window: first_frame_ratio_bare_sdl %.3f x (per run: min %.3f, max %.3f, %d runs)"
          % (med, min(ratios), max(ratios), len(ratios)), file=sys.stderr)
