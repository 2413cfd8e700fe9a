// The one-finger swipe measure.

#include "shooting/_swipe.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"

void _swipe::update() {
    eng::Input& in = eng::input();
    // Without a touch nothing is reset, so the last swipe's length stays readable until a new
    // touch begins.
    if (in.touchCount() < 1) return;
    const eng::Touch& t = in.getTouch(0);
    if (t.phase == eng::TouchPhase::Began) {
        eng::log("_swipe: touch began");
        final = {0, 0, 0};
        length = 0;
        SW = false;
        startpos = {t.position.x, 0, t.position.y};
    }
    if (t.phase == eng::TouchPhase::Moved) SW = true;
    if (t.phase == eng::TouchPhase::Cancelled) SW = false;
    if (t.phase == eng::TouchPhase::Stationary) SW = false;
    if (t.phase == eng::TouchPhase::Ended) {
        eng::log("_swipe: touch ended");
        // The Ended phase leaves SW alone, so this reads what an earlier frame set.
        if (SW) {
            endpos = {t.position.x, 0, t.position.y};
            final = endpos - startpos;
            length = final.length();
            // The sign comes from x alone: (300, 200) to (0, 600) measures 500 and becomes -500,
            // while a purely vertical swipe stays positive.
            if (startpos.x > endpos.x) length = -length;
        }
    }
}
