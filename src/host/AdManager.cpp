// The second ads facade's host calls and callbacks.

#include "host/AdManager.h"

#include <array>

#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "game/ManagerLink.h"
#include "host/HostCall.h"

// Sends requests to the host by method name through HostCall and keeps what the host reports back
// in two static flags. Each request passes a text, empty where there is nothing to say, so the
// host method is called with one argument. awake allows the two callback names for this object,
// and the method table ties the same names to the members that run.
bool AdManager::isVideoAvailable = false;
bool AdManager::didFinishWatchingVideo = false;

void AdManager::ShowBanner() { HostCall("ShowBanner", std::string()); }

void AdManager::HideBanner() { HostCall("HideBanner", std::string()); }

void AdManager::CheckIfVideoAvailable() { HostCall("ImaLiVideoReward", std::string()); }

void AdManager::ShowRewardVideo() {
    // The flags are cleared in the before step, so a callback that arrives during the host call is
    // not wiped out afterwards.
    HostCall("ShowRewardVide0", std::string(), [] {
        isVideoAvailable = false;
        didFinishWatchingVideo = false;
    });
}

void AdManager::ShowFirstStartInterstitial() { HostCall("Deduvir_Reklame_FirstStart", std::string()); }

void AdManager::ShowInterstitial() { HostCall("Deduvir_Reklame", std::string()); }

void AdManager::FlurrySingle(const std::string& _event) { HostCall("callFlurry_single", _event); }

void AdManager::FlurryStackedEvent(const std::string& _eventName, const std::string& _event) {
    // Both parts travel as one text: "Level" and "3" are sent as "Level***3".
    HostCall("callFlurry", _eventName + "***" + _event);
}

void AdManager::Rate() { HostCall("Rate", std::string()); }

void AdManager::Share_android() { HostCall("Share", std::string()); }

void AdManager::More() { HostCall("More", std::string()); }

void AdManager::IzAS_statusRewardVideo() { isVideoAvailable = true; }

void AdManager::IzAS_OdgledaoVideo() {
    didFinishWatchingVideo = true;
    GrantExtraBall("AdManager");
    eng::log("Video Finished  AdManager");
}

namespace {
// Has static storage because methods() hands out a span that only points into it.
const std::array<eng::Method, 2> kAdManagerMethods = {
    eng::method("IzAS_statusRewardVideo", &AdManager::IzAS_statusRewardVideo),
    eng::method("IzAS_OdgledaoVideo", &AdManager::IzAS_OdgledaoVideo),
};
}  // namespace

std::span<const eng::Method> AdManager::methods() const { return kAdManagerMethods; }

void AdManager::awake() {
    // These names must match the table's entries letter for letter.
    for (const char* cb : {"IzAS_statusRewardVideo", "IzAS_OdgledaoVideo"})
        eng::host().allowCallback(gameObject().name(), cb);
}

void AdManager::onEnable() { eng::dontDestroyOnLoad(gameObject()); }
