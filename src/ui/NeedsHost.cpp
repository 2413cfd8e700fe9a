#include "ui/NeedsHost.h"

#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/UI.h"

void NeedsHost::follow() {
    auto* b = gameObject().getComponent<eng::Button>();
    if (!b) return;
    b->interactable = eng::host().hasHost();
    // Clearly dimmed, not merely pressed-looking.
    b->disabledTint = {150, 150, 150, 130};
}
