// A localised label's lookup.

#include "text/tx_LOC.h"

#include "engine/Log.h"
#include "engine/UI.h"
#include "text/TextManager.h"

void tx_LOC::onEnable() {
    if (eng::Label* label = gameObject().getComponent<eng::Label>()) {
        // An unknown key shows as itself, since GetText returns the key when the table has no
        // text.
        label->text = TextManager::GetText(STRING);
        return;
    }
    eng::log("tx_LOC on '" + gameObject().name() + "' has no label to fill");
}
