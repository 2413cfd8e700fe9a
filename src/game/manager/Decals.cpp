// Decals left by the ball: created attached to what it touched, removed by name 1.5 s later
// (bottle decals keep their template's name and go with their bottle).

#include "shooting/Decals.h"

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "game/Manager.h"

void Manager::CreateDecal(int Dec, eng::Transform& transf, eng::Vec3 posit) {
    if (Dec < 0 || Dec >= int(DecalEff.size()) || !DecalEff[std::size_t(Dec)]) {
        eng::log("Manager: no decal template of kind " + eng::formatInt(Dec));
        return;
    }
    eng::GameObject& decal = eng::instantiate(DecalEff[std::size_t(Dec)], posit, transform().rotationZ());
    Decal = &decal;
    decal.transform().setParent(&transf, true);
    decal.transform().setPosition(posit);
    if (Dec != int(DecalsssssEff::Bottle)) decal.setName("DecalEff");
    Invoke("DestroyEff", 1.5f);
}

void Manager::DestroyEff() {
    for (eng::GameObject* o : eng::allObjects(true))
        if (o->name() == "DecalEff") eng::destroy(*o);
}
