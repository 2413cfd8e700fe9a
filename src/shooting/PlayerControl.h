#pragma once
// The pointer input of the bow. Each frame it polls the primary pointer: a press below the top
// strip (the top 8 % of the screen is left to the UI buttons) that travels more than 50 pixels
// draws a ball, every later frame of the press aims it, the lift releases it; a press that never
// drew lets the bow's last ball fall (DestroyCurrentArrow) and spends nothing.
//
// The *Multiplayer variants are the same three operations fed by UI drag events (through
// PlayerDragScript); they share canDraw and didDraw with the polling path, and a draw made that
// way blocks the next one until 0.5 s after its release (EnableDraw).

#include <functional>
#include <span>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

class BowControl;

class PlayerControl : public eng::Behaviour {
public:
    /// The bow the input drives.
    eng::Ref<BowControl> bow;
    /// Activated on every frame in which this input draws or aims (never deactivated here).
    eng::Ref<eng::GameObject> ActivateOrDeactivateTutorailDots;
    /// 0.92 x screen height, pixels: a press at or above it cannot start a draw.
    float topScrLimit = 0;
    /// Where the current press began, pixels; (0, 0) after a release.
    eng::Vec2 startMousPos{};
    /// A draw has been made in the current press.
    bool didDraw = false;
    /// A new press may start a draw (true after the first frame).
    bool canDraw = false;

    /// Distance a press must travel before it draws, pixels (strictly more than this).
    static constexpr float kDrawDistance = 50.0f;

    /// Set true on the first frame.
    static inline bool isAlive = false;
    /// A notification registered under `owner`.
    struct DeathHandler {
        const void* owner = nullptr;
        std::function<void()> call;
    };
    /// Parameterless notifications; the bow removes its own entry when it is disabled.
    static inline std::vector<DeathHandler> OnPlayerDeath;

    /// Top strip limit, isAlive, registers as PlayerDragScript::player, canDraw.
    void start() override;
    /// The polling of the primary pointer.
    void update() override;

    /// Drag-event draw: below the top strip and while canDraw, draws at the current pointer.
    void DrawBowMultiplayer(eng::Vec2 screenPoint);
    /// Drag-event aim (only after a draw in this press).
    void AimBowMultiplayer(eng::Vec2 screenPoint);
    /// Drag-event release; drawing is re-armed 0.5 s later.
    void ReleaseBowMultiplayer();
    /// canDraw <- true (delayed call).
    void EnableDraw();
    /// Forgets the draw of the press in progress (the bow took its ball back): nothing more is
    /// aimed or released, and the next draw needs a new press.
    void CancelDraw();
    /// Each writes its own name to the debug log and does nothing else.
    void DisableLegAnimator();
    void DisableBodyAnimator();
    void TakeDamage(eng::Vec2 force, eng::Collider2D* hitObject, int damage);

    std::span<const eng::Method> methods() const override;

private:
    void showTutorialDots();
};
