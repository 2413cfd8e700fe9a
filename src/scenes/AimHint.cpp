/*
 * Plays a looping demonstration of a shot. Each update asks wanted() whether the hint applies,
 * switches the child objects only when the answer changes, and advances a clock that pose() turns
 * into positions, scales and alphas. pose() keeps nothing between calls, so any moment of the loop
 * can be drawn from its time alone. The object itself must stay active, because its own update is
 * what brings the hidden children back.
 */
#include "scenes/AimHint.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "game/Manager.h"
#include "layout/ReposPlatformAspect.h"
#include "shooting/BowControl.h"
#include "shooting/ShotConstants.h"
#include "shooting/TrajectoryScript.h"

namespace {

float smooth(float x) {
    // Clamping first holds the result at 0 or 1 outside the range; the cubic then starts and ends
    // with no slope, e.g. 0.25 gives about 0.16.
    x = eng::clampf(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

/// 0 before `a`, rising to 1 at `b`.
float ramp(float t, float a, float b) { return smooth((t - a) / (b - a)); }

void setAlpha(eng::GameObject& o, float a) {
    if (auto* sr = o.getComponent<eng::SpriteRenderer>()) sr->color.a = std::uint8_t(std::lround(255 * eng::clampf(a, 0, 1)));
}

}  // namespace

bool AimHint::wanted() {
    Manager* m = Manager::instance.get();
    if (!m || Manager::PlatformNo != 0 || !m->Platform || m->paused()) return false;
    for (const eng::Ref<eng::GameObject>* o : {&m->playScreen, &m->LevelsPanel, &m->RestartGO, &m->NextPlatformsGO})
        if (*o && (*o)->activeSelf()) return false;
    // Until the first shot of this level instance; aside while the player's finger is down.
    if (Manager::TotalBalls < ReposPlatformAspect::NoOfBalls) return false;
    return !eng::input().getMouseButton(0) && !BowControl::isAiming;
}

void AimHint::update() {
    const bool want = wanted() && launch;
    if (want != shown_) {
        shown_ = want;
        // A hint that comes back starts with the hand's first drop, not in the middle of a pull.
        t_ = 0;
        for (auto& c : transform().children()) c->gameObject().setActive(want);
    }
    if (!want) return;
    // Unscaled time keeps the loop's pace whatever the time scale; fmod carries the excess over,
    // so 3.25 continues at 0.05.
    t_ = std::fmod(t_ + eng::Time::unscaledDeltaTime(), kLoop);
    pose(t_);
}

void AimHint::pose(float t) {
    if (!launch) return;
    const eng::Vec2 from = launch->position().xy() + eng::Vec2{0, TrajectoryScript::kLift};
    const eng::Vec2 press = from + kPress;
    // The hand drops onto the glass, presses, pulls back, holds, lets go and lifts away.
    const float in = ramp(t, 0.0f, 0.35f), pull = ramp(t, 0.6f, 1.8f), out = ramp(t, 2.3f, 2.6f);
    // The hand starts 0.3 above the press point and sinks onto it. From 1.8 to 2.3 seconds it
    // rests at the full pull, (0.8, -1.2) from the launch point, then rises 0.3 while fading.
    const eng::Vec2 at = press - kPull * pull + eng::Vec2{0, 0.3f * (1 - in) + 0.3f * out};
    if (hand) {
        hand->transform().setPosition({at.x, at.y, -1});
        const float squeeze = 1 - 0.08f * ramp(t, 0.35f, 0.5f) * (1 - out);
        hand->transform().setLocalScale({squeeze, squeeze, 1});
        setAlpha(*hand, in * (1 - out));
    }
    if (ring) {
        // k runs from 0 at 0.35 s to 1 at 0.9 s: the ring grows from 0.4 to 1.3 as it fades, and
        // is transparent outside that span.
        const float k = (t - 0.35f) / 0.55f;
        ring->transform().setPosition({press.x, press.y, -1});
        const float s = 0.4f + 0.9f * eng::clampf(k, 0, 1);
        ring->transform().setLocalScale({s, s, 1});
        setAlpha(*ring, k >= 0 && k <= 1 ? 1 - k : 0);
    }
    // The shot this pull would make: the preview's own curve, its speed and colour.
    const eng::Vec2 v = kPull * pull * (kShotImpulsePerPull / kBallMass);
    const float g = eng::physics().gravity().length();
    const eng::Color tint = TrajectoryScript::powerTint(v.length());
    const float shown = ramp(t, 0.6f, 0.9f) * (1 - out);
    float step = TrajectoryScript::kDotStep;
    // The first dot lies one step ahead of the launch point. The loop header advances step, so a
    // missing dot leaves a gap and the others keep their places.
    for (std::size_t i = 0; i < dots.size(); ++i, step += TrajectoryScript::kDotStep) {
        if (!dots[i]) continue;
        dots[i]->transform().setPosition({from.x + v.x * step, from.y + v.y * step - 0.5f * g * step * step, -1});
        if (auto* sr = dots[i]->getComponent<eng::SpriteRenderer>())
            sr->color = {tint.r, tint.g, tint.b, std::uint8_t(std::lround(250 * shown * (1 - 0.45f * float(i) / float(dots.size()))))};
        if (eng::Transform* halo = dots[i]->transform().child(0))
            if (auto* sr = halo->gameObject().getComponent<eng::SpriteRenderer>()) sr->color.a = std::uint8_t(std::lround(80 * shown));
    }
}
