// Creating the objects that carry the host services.

#include "host/HostObjects.h"

#include "engine/Object.h"
#include "host/AdManager.h"
#include "host/Ads.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"

// Each service is looked up before it is made, so repeated calls add no duplicates. The object
// names matter: LeaderBoard and Selling allow their host callbacks under gameObject().name().
void EnsureHostObjects() {
    if (!eng::findFirst<Ads>(true)) eng::createObject("Ads").addComponent<Ads>();
    if (!eng::findFirst<AdManager>(true)) eng::createObject("AdManager").addComponent<AdManager>();
    if (!eng::findFirst<LeaderBoard>(true)) eng::createObject("LeaderBoard").addComponent<LeaderBoard>();
    if (!eng::findFirst<Selling>(true)) eng::createObject("Selling").addComponent<Selling>();
}
