#pragma once
// What the host services reach on the game manager (Manager::instance): the extra ball of a
// watched video and the leaderboard controls. Each function copes with a scene without a
// manager (logs one line, or returns nullptr).

namespace eng {
class Label;
class UIImage;
struct Sprite;
}  // namespace eng

/// Grants one extra ball; without a manager logs one line naming `facade` and grants nothing.
void GrantExtraBall(const char* facade);
/// The manager's PlayerName label, or nullptr.
eng::Label* LeaderPlayerName();
/// The manager's ImageForLeaderboard image, or nullptr.
eng::UIImage* LeaderImage();
/// The manager's SpriteDefLeader (the picture shown when none is loaded), or nullptr.
const eng::Sprite* LeaderDefaultSprite();
