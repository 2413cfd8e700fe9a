#!/usr/bin/env python3
"""Writes content/levels/01.json ... 60.json from the designs below.

Positions are world units relative to the level root; the manager creates the root at Y = 1,
so an authored height h stands at world h + 1. Run from anywhere: python3 make_levels.py
"""
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
SHAPES = ["wine", "flask", "soda"]
COLOURS = ["green", "amber", "blue", "red", "purple"]
ROOT_Y = 1.0


def kind(i):
    return SHAPES[i % 3] + "_" + COLOURS[(i * 2 + 1) % 5]


def bottles(xs, start=0, y=0.0):
    return [dict(x=round(x, 3), kind=kind(start + i), **({"y": y} if y else {})) for i, x in enumerate(xs)]


def row(n, spread):
    if n == 1:
        return [0.0]
    return [-spread / 2 + spread * i / (n - 1) for i in range(n)]


def plat(n_bottles=2, width=3.0, look="wood", world_y=0.0, spread=None, **extra):
    spread = spread if spread is not None else min(width - 0.8, 0.55 * (n_bottles - 1))
    p = dict(look=look, width=width, position=[0.0, round(world_y - ROOT_Y, 3)])
    if n_bottles:
        p["bottles"] = bottles(row(n_bottles, spread), start=n_bottles * 3 + int(width))
    p.update(extra)
    return p


def vertical(centre_y=0.0, speed=1.5, different=False, flag=True):
    return dict(axis="vertical", speed=speed, _movingPlatform=flag, DifferentMovement=different,
                RefObjPos=[0.0, round(centre_y - ROOT_Y, 3), 0.0])


def horizontal(offset=1.5, speed=1.5, different=False, flag=False, ref_y=0.0):
    """With the flag set the slider travels at the height of RefObjPos: give it its own height."""
    return dict(axis="horizontal", speed=speed, _movingPlatform=flag, DifferentMovement=different,
                Offset=offset, RefObjPos=[0.0, ref_y, 0.0])


def layout(platforms, balls, need, **kw):
    l = dict(_invertPosPlatform=False, NoOfPlatforms=platforms, NoOfPLatAlter=False, NoOfPLatAlterNo=0,
             _NoOfBalls=balls, _NoOfBottles=need, FixedYpos=False, _NewObstacles=False,
             _SlingInvertScale=False, _bounce=False, _SlingShotFixedPosY=False, _DestroyBall=False,
             FixedXpos=False, Obs1Pos=[0.0, 0.0], Obs2Pos=[0.0, 0.0], Obs3Pos=[0.0, 0.0], Obs4Pos=[0.0, 0.0],
             BounceSlingPosition=[0.0, 0.0, 0.0])
    l.update(kw)
    return l


def stars_for(l, shots):
    """Star count of the platform rule, for NoOfPLatAlter tuning."""
    l["NoOfPLatAlter"] = True
    l["NoOfPLatAlterNo"] = shots
    return l


LEVELS = {}


def level(n, title, lay, platforms, fixed=None):
    d = dict(title=title, layout=lay, platforms=platforms)
    if fixed:
        d["fixed"] = fixed
    LEVELS[n] = d


def P(n, w=None, **kw):
    """A plank sized to its bottles: toppled bottles fall off rather than lie on it."""
    if w is None:
        w = {0: 1.6, 1: 1.2, 2: 1.6, 3: 2.2, 4: 2.6, 5: 3.0}[n]
    return plat(n, width=w, **kw)


def alter(l, shots):
    return stars_for(l, shots)


# ---- Panel 1: learning to shoot (wide rows of bottles, balls to spare) ----------------------
level(1, "One plank", layout(1, 5, 2, FixedYpos=True), [P(4, world_y=-3.6)])
level(2, "A longer row", layout(1, 5, 3, FixedYpos=True), [P(5, world_y=-1.0)])
level(3, "The plank moves about", layout(1, 5, 2), [P(4)])
level(4, "Two shelves, high and low", layout(1, 5, 3, FixedYpos=True), [P(3, world_y=-2.2)],
      fixed=[dict(P(2, look="stone", world_y=1.2), position=[1.5, round(1.2 - ROOT_Y, 3)])])
level(5, "Three steps", layout(3, 7, 4, FixedYpos=True),
      [P(3, w=2.0, world_y=-2.5), P(3, w=2.0, world_y=-0.5, look="stone"), P(1, world_y=1.5)])
level(6, "Two planks", layout(2, 6, 4), [P(4), P(4, look="stone")])
level(7, "Near and far", layout(2, 6, 4), [P(4), P(4)])
level(8, "Bounce: one plank", layout(1, 5, 2, _bounce=True, BounceSlingPosition=[-3.5, -3.6, 0.0]),
      [P(3, world_y=0.5, look="stone")])
level(9, "Bounce: both sides", layout(2, 6, 3, _bounce=True, BounceSlingPosition=[0.0, -3.8, 0.0]),
      [P(3, world_y=1.0), P(3, world_y=1.0, look="stone")])
level(10, "Three planks", alter(layout(3, 7, 5), 4), [P(3, w=2.0), P(3, w=2.0), P(3, w=2.0, look="stone")])
level(11, "Mirror: one plank", alter(layout(1, 5, 3, _invertPosPlatform=True), 2), [P(4)])
level(12, "Near and far", layout(2, 6, 4), [P(3), P(3, look="stone")])
level(13, "Mirror: two planks", layout(2, 6, 4, _invertPosPlatform=True), [P(4), P(4)])
level(14, "Four planks", alter(layout(4, 8, 7), 5), [P(3, w=2.0) for _ in range(4)])
level(15, "Mirror: three planks", alter(layout(3, 7, 5, _invertPosPlatform=True), 4),
      [P(3, w=2.0), P(3, w=2.0, look="stone"), P(3, w=2.0)])

# ---- Panel 2: things that move ---------------------------------------------------------------
level(16, "A lift", layout(1, 5, 2), [P(3, look="metal", moving=vertical(-1.05, 1.2))])
level(17, "A lift going up", layout(1, 5, 2), [P(3, look="metal", moving=vertical(-1.05, 1.5, different=True))])
level(18, "Two lifts", layout(2, 6, 3),
      [P(2, look="metal", moving=vertical(-1.0, 1.2)), P(2, look="metal", moving=vertical(-1.0, 1.2, True))])
level(19, "A sliding guard", layout(1, 5, 2),
      [P(3)], fixed=[dict(tag="obstacle", look="metal", width=1.6, position=[-0.5, 0.5], rotation=90.0,
                           moving=horizontal(1.2, 1.0))])
level(20, "Slide and lift", alter(layout(2, 6, 3), 3),
      [P(2, look="metal", moving=vertical(-1.5, 1.0)), P(3)],
      fixed=[dict(tag="obstacle", look="metal", width=2.0, position=[0.0, 1.9], moving=horizontal(2.0, 1.5, True, True, 1.9))])
level(21, "Fixed aim height", alter(layout(1, 5, 2, _SlingShotFixedPosY=True, BounceSlingPosition=[0.0, -1.5, 0.0]), 2), [P(3, look="stone")])
level(22, "Steps, fixed", alter(layout(3, 7, 4, FixedYpos=True), 4),
      [P(2, world_y=1.5), P(2, world_y=-1.0, look="stone"), P(1, world_y=-3.0)])
level(23, "Far shelf", layout(1, 4, 2, _NewObstacles=True, Obs1Pos=[0.0, -1.5]), [P(3, look="stone")])
level(24, "The sling looks back", layout(1, 5, 2, _SlingInvertScale=True), [P(3)])
level(25, "No wall shots", alter(layout(2, 6, 3, _DestroyBall=True), 3), [P(3), P(3, look="stone")])
level(26, "Mirror: a lift", layout(1, 5, 2, _invertPosPlatform=True), [P(3, look="metal", moving=vertical(-0.8, 1.5))])
level(27, "Top row level", alter(layout(4, 8, 6, FixedYpos=True), 5), [P(2) for _ in range(4)])
level(28, "Walls take balls", layout(1, 4, 2, _DestroyBall=True), [P(3, look="stone")])
level(29, "Mirror: lift and plank", alter(layout(2, 6, 3, _invertPosPlatform=True), 3),
      [P(2, look="metal", moving=vertical(-1.0, 1.5)), P(3)])
level(30, "Lifts everywhere", alter(layout(3, 7, 5, FixedYpos=True), 4),
      [P(2, w=1.2, look="metal", moving=vertical(-0.8, 1.2)), P(2, w=1.2, look="metal", moving=vertical(-0.8, 1.2, True)),
       P(2, w=1.2, world_y=-3.0)])


# ---- Panel 3: guards and crates --------------------------------------------------------------
def block(look="stone"):
    """An obstacle block without bottles (obstacle placement puts the first two by the left wall)."""
    return dict(tag="obstacle", look=look, width=1.0, height=0.5, position=[0.0, 0.0])


def guard(rad=1.8, speed=1.2, look="spikeball"):
    return [dict(look=look, angularSpeed=speed, circleRad=rad)]


def G(n=2, rad=1.8, speed=1.2, glook="spikeball", **kw):
    """A plank guarded by an obstacle circling it, clear of its bottles."""
    return plat(n, width=2.0, spread=0.7 if n > 1 else 0, circling=guard(rad, speed, glook), **kw)


def C(n=2, w=2.4, **kw):
    """A plank with a crate in front of its bottles (toward the slingshot)."""
    return plat(n, width=w, spread=0.55, smashables=[dict(x=round(-w / 2 + 0.35, 3))], **kw)


level(31, "A spinning guard", layout(1, 5, 2, FixedYpos=True), [G(world_y=0.0)])
level(32, "Faster guard", layout(1, 5, 2, FixedYpos=True), [G(2, 1.8, 2.0, "log_round", world_y=0.0)])
level(33, "A crate in the way", layout(1, 5, 2), [C()])
level(34, "Guards on two", alter(layout(2, 6, 3), 3), [G(2, 1.7, 1.0), P(3)])
level(35, "Crates on two", alter(layout(2, 6, 3), 3), [C(3, w=2.6), C(3, w=2.6)])
level(36, "Blocks behind", alter(layout(3, 7, 3, _NewObstacles=True, FixedXpos=True, Obs1Pos=[-5.8, 3.0], Obs2Pos=[-2.0, 3.3], Obs3Pos=[3.5, -1.0]), 4),
      [block(), block("wood"), P(3)])
level(37, "Pillars", layout(2, 6, 3, _NewObstacles=True, FixedXpos=True, Obs1Pos=[1.5, -2.0], Obs2Pos=[4.0, 0.0]),
      [P(2, look="stone"), P(2)],
      fixed=[dict(tag="obstacle", look="stone", width=2.2, position=[-0.5, -3.0], rotation=90.0)])
level(38, "Mirror: guard", layout(1, 5, 2, _invertPosPlatform=True, FixedYpos=True), [G(2, 1.8, 1.4, world_y=0.0)])
level(39, "Bounce over crates", layout(2, 6, 3, _bounce=True, BounceSlingPosition=[0.0, -3.8, 0.0]),
      [C(world_y=1.5), C(world_y=1.5)])
# The lift stands where its guard stays clear of the pause button and the ammo row on every aspect.
level(40, "Guarded lift", layout(1, 5, 3, _NewObstacles=True, FixedXpos=True, Obs1Pos=[2.2, 0.0]),
      [G(3, 1.4, 1.0, look="metal", moving=vertical(-0.6, 1.0))])
level(41, "Blocks and shelves", alter(layout(4, 8, 5, _NewObstacles=True, FixedXpos=True, Obs1Pos=[-5.8, 3.0], Obs2Pos=[-1.0, 3.4], Obs3Pos=[2.5, 1.5], Obs4Pos=[4.5, -1.5]), 5),
      [block(), block("wood"), P(3), P(3, look="stone")])
level(42, "Three with a crate", alter(layout(3, 7, 3), 4), [C(1, w=1.6), P(0), P(2, look="stone")])
level(43, "Mirror: crates", alter(layout(2, 6, 3, _invertPosPlatform=True), 3), [C(), P(3)])
# 44, 50, 54, 58: each piece has its own place, so no guard circle leaves the screen or reaches the pause
# button or the ammo row on a 4:3 screen.
level(44, "Guards up top", alter(layout(4, 8, 3, _NewObstacles=True, FixedXpos=True, Obs1Pos=[0.3, 1.7], Obs2Pos=[4.2, 1.5],
                                        Obs3Pos=[-1.0, -3.5], Obs4Pos=[3.6, -2.6]), 5),
      [G(1, 1.7, 1.0), P(0), P(0), G(2, 1.7, -1.2)])
level(45, "Slider and guard", alter(layout(2, 6, 2), 3),
      [G(2, 1.7, 1.2), P(4)],
      fixed=[dict(tag="obstacle", look="metal", width=1.4, position=[-1.0, 1.0], rotation=90.0, moving=horizontal(1.0, 1.2))])

# ---- Panel 4: everything at once, single bottles, few spare balls ------------------------------
level(46, "Mirror lifts", alter(layout(2, 5, 4, _invertPosPlatform=True), 3),
      [P(2, look="metal", moving=vertical(-1.0, 1.5)), P(2, look="metal", moving=vertical(-0.6, 1.5, True))])
level(47, "Guard and crate", layout(1, 4, 3, FixedYpos=True), [C(3, w=2.0, circling=guard(1.8, 1.5), world_y=0.5)])
level(48, "Walls take balls, three", alter(layout(3, 6, 4, _DestroyBall=True), 4), [P(1), P(2), P(1, look="stone")])
level(49, "Bounce with guards", alter(layout(2, 6, 3, _bounce=True, BounceSlingPosition=[0.0, -3.8, 0.0]), 3),
      [G(2, 1.7, 1.0, world_y=0.5), G(1, 1.7, -1.0, world_y=0.5)])
level(50, "Four, fixed, mirrored", alter(layout(4, 7, 2, FixedYpos=True, _invertPosPlatform=True, _NewObstacles=True, FixedXpos=True,
                                                  Obs1Pos=[0.3, 1.7], Obs2Pos=[4.2, 1.5], Obs3Pos=[-1.0, -3.5], Obs4Pos=[3.6, -2.6]), 5),
      [G(1, 1.7, 1.2), P(0), P(0), G(1, 1.7, -1.0)])
level(51, "Lift and a crate", alter(layout(2, 5, 5), 3),
      [C(3, w=2.6, look="metal", moving=vertical(-1.0, 1.2)), P(2)])
level(52, "High shelf, fixed aim", layout(1, 4, 1, _NewObstacles=True, _SlingShotFixedPosY=True, Obs1Pos=[0.0, 0.8],
                                          BounceSlingPosition=[0.0, -2.0, 0.0]),
      [P(3, look="stone")])
level(53, "Three planks, one lift", alter(layout(3, 6, 2), 4),
      [P(1), P(1, look="metal", moving=vertical(-1.05, 1.5)), P(0)])
level(54, "Guards all round", alter(layout(3, 6, 2, _NewObstacles=True, FixedXpos=True, Obs1Pos=[0.5, 1.5], Obs2Pos=[3.8, -0.9],
                                                  Obs3Pos=[1.5, -3.5]), 4),
      [G(2, 1.7, 1.2), G(0, 1.7, -1.2), P(0)])
level(55, "Mirror: shelves", alter(layout(3, 6, 2, _NewObstacles=True, _invertPosPlatform=True, Obs1Pos=[0.0, 1.5], Obs2Pos=[0.0, -0.6], Obs3Pos=[0.0, -1.0]), 4),
      [P(1), P(1), P(2)])
level(56, "Sliders and lifts", alter(layout(2, 6, 2), 3),
      [P(1, look="metal", moving=vertical(-1.0, 1.5)), P(2)],
      fixed=[dict(tag="obstacle", look="metal", width=1.4, position=[-1.0, 0.5], rotation=90.0, moving=horizontal(1.2, 1.5)),
             dict(tag="obstacle", look="metal", width=2.0, position=[2.0, 1.2], moving=horizontal(1.5, 2.0, True, True, 1.2))])
level(57, "Four planks, one crate", alter(layout(4, 7, 5), 5), [C(3, w=2.4), P(0), P(2), P(0)])
level(58, "Mirror guard, walls take balls", alter(layout(2, 5, 5, _invertPosPlatform=True, _DestroyBall=True, _NewObstacles=True, FixedXpos=True,
                                                                    Obs1Pos=[2.2, -1.0], Obs2Pos=[4.6, 1.8]), 3),
      [G(3, 1.7, 1.5), P(2)])
level(59, "Bounce: lifts both sides", alter(layout(2, 5, 3, _bounce=True, _SlingInvertScale=True, BounceSlingPosition=[0.0, -3.8, 0.0]), 3),
      [P(1, world_y=-1.05, look="metal", moving=vertical(-1.05, 1.2)), P(2, world_y=-1.05, look="metal", moving=vertical(-1.05, 1.2, True))])
level(60, "The last stand", alter(layout(4, 7, 3, FixedYpos=True), 5),
      [G(1, 1.7, 1.3), P(1), P(0), C(1, w=1.6)])


# ---- The curve ---------------------------------------------------------------------------------
# Per level: the shots that still earn three stars (the star rule's platform count) and the balls
# given. Tuned with the verifier's human hand (topple-levels verify, the h.stars column) so that its
# expected stars fall from about 2.9 in panel 1 to about 1.5 in panel 4, with no level hopeless.
# The designs above hold the ideas; this table holds the difficulty.
CURVE = {
    1: (3, 5), 2: (3, 5), 3: (3, 5), 4: (3, 5), 5: (5, 7),
    6: (4, 6), 7: (4, 6), 8: (3, 5), 9: (4, 6), 10: (6, 8),
    11: (4, 6), 12: (4, 6), 13: (4, 6), 14: (7, 9), 15: (6, 8),
    16: (1, 5), 17: (3, 5), 18: (4, 6), 19: (1, 5), 20: (5, 7),
    21: (4, 6), 22: (3, 8), 23: (3, 5), 24: (2, 5), 25: (2, 7),
    26: (3, 5), 27: (3, 9), 28: (1, 5), 29: (5, 7), 30: (4, 8),
    31: (1, 5), 32: (1, 5), 33: (1, 5), 34: (1, 7), 35: (1, 6),
    36: (1, 7), 37: (2, 6), 38: (1, 5), 39: (3, 6), 40: (1, 5),
    41: (2, 8), 42: (2, 7), 43: (1, 6), 44: (2, 8), 45: (1, 7),
    46: (2, 5), 47: (1, 5), 48: (2, 6), 49: (2, 7), 50: (2, 9),
    51: (3, 5), 52: (3, 6), 53: (1, 8), 54: (1, 8), 55: (2, 8),
    56: (5, 7), 57: (2, 7), 58: (2, 5), 59: (2, 5), 60: (7, 9),
}


def apply_curve():
    for n, (three_star_shots, balls) in CURVE.items():
        l = LEVELS[n]["layout"]
        l["NoOfPLatAlter"] = True
        l["NoOfPLatAlterNo"] = three_star_shots
        l["_NoOfBalls"] = balls


def main():
    assert sorted(LEVELS) == list(range(1, 61)), sorted(set(range(1, 61)) - set(LEVELS))
    apply_curve()
    for n, d in LEVELS.items():
        with open(os.path.join(HERE, "%02d.json" % n), "w") as f:
            text = json.dumps(d, indent=2)
            # Vectors on one line.
            text = re.sub(r"\[\s+(-?[\d.]+),\s+(-?[\d.]+)(?:,\s+(-?[\d.]+))?\s+\]",
                          lambda m: "[" + ", ".join(g for g in m.groups() if g is not None) + "]", text)
            f.write(text + "\n")


if __name__ == "__main__":
    main()
