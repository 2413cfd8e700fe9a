// A level's layout: its settings published, its pieces placed for the screen.

#include "layout/ReposPlatformAspect.h"

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/ManagerLink.h"
#include "layout/ClearOfHud.h"
#include "layout/platformScipt.h"

namespace {

// The bounds come in either order: rnd(-0.5f, -p.y) runs downward from -0.5 when p.y is 5.
float rnd(float a, float b) { return eng::rng().range(a, b); }

}  // namespace

eng::Vec2 ReposPlatformAspect::randomPos(int i) const {
    switch (i) {
        case 0: return randomPos0;
        case 1: return randomPos1;
        case 2: return randomPos2;
        case 3: return randomPos3;
        default: return {};
    }
}

void ReposPlatformAspect::place(int i, float x, float y) {
    eng::Vec2* slot[] = {&randomPos0, &randomPos1, &randomPos2, &randomPos3};
    // Recorded before the platform is looked up, so randomPos(i) reports the computed position
    // even when the entry is missing.
    if (i >= 0 && i < 4) *slot[i] = {x, y};
    // A negative i turns into a huge unsigned value and fails the bounds test, so it is treated as
    // a missing entry.
    eng::GameObject* o = std::size_t(i) < platforms.size() ? platforms[std::size_t(i)].get() : nullptr;
    if (!o) {
        if (!loggedMissing_)
            eng::log("ReposPlatformAspect: " + gameObject().name() + " has no platform " + eng::formatInt(i) +
                     " of " + eng::formatInt(NoOfPlatforms) + "; its move is skipped");
        loggedMissing_ = true;
        return;
    }
    o->transform().setPosition({x, y, 0});
}

void ReposPlatformAspect::placeX(int i, float x) {
    eng::GameObject* o = std::size_t(i) < platforms.size() ? platforms[std::size_t(i)].get() : nullptr;
    // A missing entry is passed on with height 0, leaving the logging and skipping to place().
    place(i, x, o ? o->transform().position().y : 0.0f);
}

// Changes the published count only. NoOfPlatforms keeps its value, so the number of pieces placed
// is not affected.
void ReposPlatformAspect::countOverride() {
    if (NoOfPLatAlter) NoOfPlatformsStatic = NoOfPLatAlterNo;
}

void ReposPlatformAspect::onEnable() {
    if (laidOut_) return;
    laidOut_ = true;

    // Published before the placement, which reads Bounce and NewObstacles from the statics. The
    // platform count must also come first, because countOverride() may replace it at the end of
    // the placement.
    Bounce = _bounce;
    NoOfPlatformsStatic = NoOfPlatforms;
    SlingInvertScale = _SlingInvertScale;
    NewObstacles = _NewObstacles;
    SlingShotFixedPosY = _SlingShotFixedPosY;
    DestroyBall = _DestroyBall;
    SlingPosYfixed = BounceSlingPosition.y;

    // A dying level (destroyed at the end of this frame) no longer counts as part of the scene.
    movingPlatform = false;
    // Only the first mover not marked for destruction counts, and its own flag is copied, so the
    // result can be false although a mover exists.
    for (platformScipt* v : eng::findAll<platformScipt>())
        if (!v->gameObject().destroyRequested()) {
            movingPlatform = v->_movingPlatform;
            break;
        }

    if (NewObstacles)
        PosPlatformsNEWObstacles();
    else
        PosPlatforms();
    // Needs the final positions, so it follows the placement.
    keepPlacedClearOfHud();

    invertPosPlatform = _invertPosPlatform;
    NoOfBalls = _NoOfBalls;
    NoOfBottles = _NoOfBottles;

    ResetBalls(NoOfBalls);

    ResetBottlesFallen();
}

void ReposPlatformAspect::keepPlacedClearOfHud() {
    // The formulas see only the screen frame; on a narrow or a wide screen they can put a piece
    // under the pause button or the ball row, or a guard's orbit over a side.
    const eng::Vec2 p = ScreenTopLeft().xy();
    // Uses this level's own _NoOfBalls, because the static NoOfBalls still holds the previous
    // value at this point; the same goes for _invertPosPlatform below.
    const std::vector<HudArea> hud = HudAreas(_NoOfBalls);
    // With a count outside 1 to 4 neither placement moves anything, so there is nothing to
    // correct.
    const int placed = NoOfPlatforms >= 1 && NoOfPlatforms <= 4 ? NoOfPlatforms : 0;
    for (int i = 0; i < placed && std::size_t(i) < platforms.size(); ++i)
        if (eng::GameObject* o = platforms[std::size_t(i)].get()) layout::keepClearOfHud(*o, p, hud, _invertPosPlatform);
}

void ReposPlatformAspect::PosPlatforms() {
    // p.x is negative, so a negative factor means the right half of the screen: with p.x = -8, p.x
    // * -0.6f is 4.8.
    const eng::Vec3 p = ScreenTopLeft();
    switch (NoOfPlatforms) {
        case 1:
            if (FixedYpos || Bounce) {
                placeX(0, p.x * -0.6f);
            } else {
                // With p = (-8, 5), x lies between 1 and 5.6, or from 3.5 when a mover is present,
                // and y between -3 and 3. Each draw has its own statement because C++ does not fix
                // the order in which arguments are evaluated.
                float x = rnd(movingPlatform ? 3.5f : 1.0f, p.x * -0.7f);
                float y = rnd(-p.y, p.y) * 0.6f;
                place(0, x, y);
            }
            break;
        case 2:
            if (Bounce) {
                placeX(0, p.x * 0.7f);
                placeX(1, p.x * -0.7f);
            } else if (!movingPlatform) {
                // Platform 0 goes low and near, platform 1 high and far. With p = (-8, 5) their x
                // ranges are 1.3 to 3.2 and 5.04 to 6.24, so they do not overlap.
                float x0 = rnd(1.3f, p.x * -0.4f);
                float y0 = rnd(-0.5f, -p.y) * 0.65f;
                place(0, x0, y0);
                float x1 = rnd(p.x * -0.63f, p.x * -0.78f);
                float y1 = rnd(0.5f, p.y) * 0.65f;
                place(1, x1, y1);
            } else {
                // With a mover the heights are scaled by 0.5 instead of 0.65, which keeps both
                // platforms nearer the middle.
                float x0 = rnd(1.5f, p.x * -0.2f);
                float y0 = rnd(-0.5f, -p.y) * 0.5f;
                place(0, x0, y0);
                float x1 = rnd(p.x * -0.69f, p.x * -0.79f);
                float y1 = rnd(0.5f, p.y) * 0.5f;
                place(1, x1, y1);
            }
            break;
        case 3: {
            float x0, x1, x2, y0, y1, y2;
            auto y = [&](int i) {
                eng::GameObject* o = std::size_t(i) < platforms.size() ? platforms[std::size_t(i)].get() : nullptr;
                return o ? o->transform().position().y : 0.0f;
            };
            if (FixedYpos) {
                // The three x ranges are separate, since the authored heights may be equal: with
                // p.x = -8 they are 0 to 2, 3.36 to 4.4 and 5.76 to 7.36.
                x0 = rnd(0.0f, p.x * -0.25f);
                x1 = rnd(p.x * -0.42f, p.x * -0.55f);
                x2 = rnd(p.x * -0.72f, p.x * -0.92f);
                y0 = y(0);
                y1 = y(1);
                y2 = y(2);
            } else {
                // Two platforms share the upper row and the third stands alone below, so its x may
                // range under both. With p.y = 5 the upper row is at 0.975 to 3.25 and the lower
                // at -1.215 to -4.05.
                randomUp = rnd(1.5f, p.y) * 0.65f;
                randomDown = rnd(-1.5f, -p.y) * 0.81f;
                x0 = rnd(1.75f, p.x * -0.27f);
                x1 = rnd(p.x * -0.6f, p.x * -0.78f);
                x2 = rnd(1.75f, p.x * -0.63f);
                y0 = y1 = randomUp;
                y2 = randomDown;
            }
            place(0, x0, y0);
            place(1, x1, y1);
            place(2, x2, y2);
            break;
        }
        case 4:
            // A fixed height here is that of the level root, not of the platforms, and it applies
            // to the upper row only. It also saves one random draw, which shifts the numbers that
            // follow.
            randomUp = FixedYpos ? transform().position().y : rnd(1.5f, p.y) * 0.6f;
            randomDown = rnd(-1.5f, -p.y) * 0.72f;
            place(0, rnd(0.0f, p.x * -0.23f), randomUp);
            place(1, rnd(p.x * -0.63f, p.x * -0.78f), randomUp);
            place(2, rnd(0.0f, p.x * -0.23f), randomDown);
            place(3, rnd(p.x * -0.63f, p.x * -0.78f), randomDown);
            break;
        default:
            break;
    }
    countOverride();
}

void ReposPlatformAspect::PosPlatformsNEWObstacles() {
    const eng::Vec3 p = ScreenTopLeft();
    const eng::Vec2 obs[] = {Obs1Pos, Obs2Pos, Obs3Pos, Obs4Pos};
    if (NoOfPlatforms >= 1 && NoOfPlatforms <= 4) {
        for (int i = 0; i < NoOfPlatforms; ++i) {
            float x;
            // Heights are always the authored ones; only x depends on the screen. With p.x = -8 a
            // single obstacle stands at 6.8, while in a larger group the first two go to -7.2 and
            // the others to 7.2.
            if (FixedXpos)
                x = obs[i].x;
            else if (NoOfPlatforms == 1)
                x = p.x * -0.85f;
            else
                x = i < 2 ? p.x * 0.9f : p.x * -0.9f;
            place(i, x, obs[i].y);
        }
    }
    countOverride();
}
