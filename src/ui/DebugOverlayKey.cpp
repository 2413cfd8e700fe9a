/*
 * Polls F3 every frame; with no overlay set, nothing happens.
 */
#include "ui/DebugOverlayKey.h"

#include "engine/Engine.h"
#include "engine/Input.h"

void DebugOverlayKey::update() {
    if (overlay && eng::input().getKeyDown(eng::Key::F3)) overlay->setActive(!overlay->activeSelf());
}
