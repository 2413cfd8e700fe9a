#pragma once
// A bottle of a level: counts itself when it lands on the bottom zone, plays hit sounds, takes
// one decal from a ball, rides a moving platform. The contact that counts the last required
// bottle completes the level (stars, saved progress, next-level panel, victory sounds).

#include <span>

#include "engine/Object.h"

class BottleScript : public eng::Behaviour {
public:
    /// The bottle may still be counted; false for 0.1 s after it was counted.
    bool canCount = true;
    /// Sound gate: while false the gated reactions are skipped.
    bool SoundOk = true;

    /// The current level has been won (stops the bow and the preview).
    static inline bool LevelCompleted = false;
    /// Bottles fallen in the current level.
    static inline int bottlesFall = 0;
    /// Stars of the last completed level, 0 to 3.
    static inline int StarsToDisplay = 0;

    /// Clears LevelCompleted and bottlesFall.
    void onEnable() override;
    /// Bottle, bottom, ball and platform contacts, in that order.
    void onTriggerEnter(eng::Collider2D& other) override;

    /// canCount <- true (delayed call).
    void changeBool();
    /// SoundOk <- true (delayed call).
    void changeBoolSound();
    /// Destroys every scene object named "Ball".
    void DestroyBalls();

    /// Rates the level, saves stars and unlock, removes the level and shows the next-level panel.
    /// Does nothing while LevelCompleted is set: a level instance is won once.
    void LevelCompletion();

    /// Stars for `left` shots left when the level grants `balls` for `platforms` platforms.
    static int StarsFor(int balls, int platforms, int left);
    /// Level-select panel (1..4) that holds internal level `completed` + 1.
    static int PanelAfter(int completed);

    std::span<const eng::Method> methods() const override;

private:
    void closeGate();
};
