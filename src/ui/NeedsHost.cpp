#include "ui/NeedsHost.h"

#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/UI.h"

void NeedsHost::follow() {
    auto* b = gameObject().getComponent<eng::Button>();
    if (!b) {
        // A picture that belongs to such buttons (the player's leaderboard frame) dims with them.
        if (auto* img = gameObject().getComponent<eng::UIImage>())
            img->color = eng::host().hasHost() ? eng::Color{255, 255, 255, 255} : eng::Color{150, 150, 150, 130};
        return;
    }
    b->interactable = eng::host().hasHost();
    // Clearly dimmed, not merely pressed-looking.
    b->disabledTint = {150, 150, 150, 130};
}
