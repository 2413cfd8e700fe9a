// The HUD's boxes over a level, for the layout to keep its pieces clear of them.

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "game/ManagerLink.h"

namespace {

/// The world box of a UI element's rect, if it has one.
bool worldBoxOf(const eng::Ref<eng::GameObject>& o, HudArea& out) {
    auto* ui = o ? o->getComponent<eng::UIRect>() : nullptr;
    if (!ui) return false;
    eng::Rect r = ui->screenRect();
    eng::Camera& cam = eng::mainCamera();
    eng::Vec2 a = cam.screenToWorldPoint({r.x, r.y, 0}).xy();
    eng::Vec2 b = cam.screenToWorldPoint({r.x + r.w, r.y + r.h, 0}).xy();
    out = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return true;
}

}  // namespace

std::vector<HudArea> HudAreas(int balls) {
    std::vector<HudArea> out;
    const eng::Vec3 p = Manager::p;
    Manager* m = Manager::instance.get();
    HudArea box;
    if (m && worldBoxOf(m->PauseBtn, box)) out.push_back(box);
    // The icons stand where DisplayBalls puts them: 1.1 apart from 55 % of the way to the left
    // edge, 87 % of the way up; the scene draws them with the "ball_icon" picture.
    const eng::Sprite* s = eng::findSprite("ball_icon");
    float h = s ? 0.5f * std::max(s->worldSize().x, s->worldSize().y) : 0.3f;
    if (m && balls > 0)
        out.push_back({p.x * 0.55f - h, p.y * 0.87f - h, p.x * 0.55f + 1.1f * float(balls - 1) + h, p.y * 0.87f + h});
    // The goal display shows while the level is played; without one, the room kept for it.
    if (m && worldBoxOf(m->LevelGoal, box))
        out.push_back(box);
    else
        out.push_back({p.x + kGoalInset, p.y - kGoalInset - kGoalHeight, p.x + kGoalInset + kGoalWidth, p.y - kGoalInset});
    return out;
}
