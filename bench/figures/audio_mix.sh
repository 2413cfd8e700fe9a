#!/usr/bin/env bash
# The sound as a player hears it: a scripted session played in real time with its sound captured
# through SDL's disk audio driver, then the capture measured.
#
# The session: the loading screen, level 1 won by aimed shots (bottles clinking and landing, the
# win jingle and its stars), level 2 lost by shooting every ball into the grass (balls landing
# and meeting, the FAILED panel), the pause panel and the menus, with the music under it all.
#
#   audio_clipped_samples  samples of the capture at full scale (or beyond: the mix is float)
#   audio_peak_dbfs        the loudest sample of the capture, in dB relative to full scale
#   audio_session_s        the length of the capture
#   audio_limited_ms       how long the mix's limiter held the sum down by more than 0.5 dB
set -euo pipefail
: "${TOPPLE:?the game binary}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" \
    python3 - "$TOPPLE" "$work" <<'PY'
import json, math, subprocess, sys

exe, work = sys.argv[1], sys.argv[2]
game = subprocess.Popen([exe, "--headless", "--realtime", "--seed", "3", "--data-dir", work + "/data",
                         "--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=open(work + "/stderr.txt", "w"), text=True)

def send(line):
    game.stdin.write(line + "\n")
    game.stdin.flush()

def dump():
    send("dump")
    return json.loads(game.stdout.readline())

def active(d, name):
    return [o for o in d["objects"] if o["name"] == name and o["active"]]

def statics(d, key):
    return d["statics"][key]

PPU = 108.0  # pixels per world unit on a 1080-pixel-high screen
G = 9.81

def shoot_at(tx, ty, vx=9.0, press=(1300.0, 560.0)):
    """Presses in the open and pulls back so the ball flies through (tx, ty); corrects the pull
    twice for where the stretched pocket really holds the ball."""
    send("press %.1f %.1f" % press)
    d = dump()
    finger = active(d, "finger")
    if not finger:
        send("release")
        return
    lx, ly = finger[0]["pos"][0], finger[0]["pos"][1]
    px, py = press
    for _ in range(3):
        t = max((tx - lx) / vx, 0.2)
        vy = (ty - ly + 0.5 * G * t * t) / t
        to = (press[0] - vx / 2 * PPU, press[1] - vy / 2 * PPU)
        for i in range(1, 7):
            send("move %.1f %.1f" % (px + (to[0] - px) * i / 6, py + (to[1] - py) * i / 6))
        px, py = to
        ball = active(dump(), "Ball")
        if ball:
            lx, ly = ball[-1]["pos"][0], ball[-1]["pos"][1]
    send("release")

send("frames 320")
send("click ContinueBtn")
send("wait 2")
send("click PlayBtn")
send("wait 1.5")

# Level 1: aim at the nearest bottle still standing until the level is won.
for _ in range(8):
    d = dump()
    if statics(d, "BottleScript.LevelCompleted") or statics(d, "Manager.TotalBalls") < 1:
        break
    bottles = sorted((o["pos"] for o in active(d, "Bottle")), key=lambda p: p[0])
    if not bottles:
        break
    shoot_at(bottles[0][0], bottles[0][1] + 0.1)
    send("wait 2.5")
send("wait 5")  # the win jingle and its stars

# Level 2: every ball into the grass, in quick succession, so they land, roll and meet.
send("click NextBtn")
send("wait 1.5")
for i in range(8):
    if statics(dump(), "Manager.TotalBalls") < 1:
        break
    shoot_at(-1.0 + 0.4 * i, -4.2, vx=6.0)
    send("wait 0.6")
send("wait 9")  # the FAILED panel

send("click RestartBtn")
send("wait 1.5")
send("click PauseBtn")
send("wait 1")
send("key back")
send("wait 1")
send("click PauseBtn")
send("wait 0.5")
send("click HomeBtn")
send("wait 2")
send("quit")
game.stdin.close()
game.wait()
if game.returncode != 0:
    sys.exit("audio_mix: the game failed: " + open(work + "/stderr.txt").read()[-400:])
PY

python3 - "$work" <<'PY'
import array, math, re, sys
work = sys.argv[1]
# The game mixes in 32-bit float, stereo, 44100 Hz; the disk driver writes what it mixes.
samples = array.array("f")
with open(work + "/capture.raw", "rb") as f:
    data = f.read()
samples.frombytes(data[: len(data) // 4 * 4])
if sys.byteorder != "little":
    samples.byteswap()
if not samples:
    sys.exit("audio_mix: the capture is empty")
# A sample at full scale is clipped once the device turns it into 16 bits.
clipped = sum(1 for s in samples if abs(s) >= 32767 / 32768)
peak = max(abs(s) for s in samples)
dbfs = 20 * math.log10(peak) if peak > 0 else -120.0
print("FIGURE audio_clipped_samples %d samples" % clipped)
print("FIGURE audio_peak_dbfs %.2f dBFS" % dbfs)
print("FIGURE audio_session_s %.1f s" % (len(samples) / 2 / 44100.0))
# How long the limiter held the mix down (from the game's own report), when it says.
m = re.search(r"Audio: the limiter held (\d+) ms", open(work + "/stderr.txt").read())
if m:
    print("FIGURE audio_limited_ms %s ms" % m.group(1))
PY
