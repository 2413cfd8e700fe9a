// The ads and analytics facade: host requests, video callbacks, availability check.

#include "host/Ads.h"

#include <array>

#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "game/ManagerLink.h"
#include "host/HostCall.h"

// Sends ads, sharing and analytics requests to the host and tracks in IHaveWW whether a rewarded
// video is ready. CheckVideo keeps calling HaveWW, which clears the flag and asks; the host's
// SetVideoTrue sets it again. ShowVideo clears it too, and VideoEndedGood hands out the reward.
bool Ads::IHaveWW = false;

void Ads::ShowBanner(const std::string& x) { HostCall("ShowBanner", x); }

void Ads::HideBanner() { HostCall("HideBanner", std::string()); }

// nullopt calls the host method with no argument, unlike the empty text HideBanner sends.
void Ads::ShowInterstitial() { HostCall("ShowInterstitial", std::nullopt); }

void Ads::ShowStartInterstital() { HostCall("ShowStartInterstital", std::nullopt); }

void Ads::HaveWW() {
    // Cleared before asking, so an answer given during the call itself survives.
    HostCall("HaveWW", std::string(), [] { IHaveWW = false; });
}

void Ads::ShowVideo(const std::string& Video) {
    HostCall("ShowVideo", Video, [] { IHaveWW = false; });
}

void Ads::ShowExitPanel() { HostCall("ShowExitPanel", std::nullopt); }

void Ads::Share() { HostCall("Share", std::nullopt); }

void Ads::MoreGames() { HostCall("MoreGames", std::nullopt); }

void Ads::Rate() {
    // The event is an after step: a failed host call sends none.
    HostCall("Rate", std::nullopt, {}, [] { FlurryCall("Rated App !!!"); });
}

void Ads::FlurryCall(const std::string& what) { HostCall("FlurryCall", what); }

void Ads::FlurryCall2(const std::string& _eventName, const std::string& _event) {
    HostCall("FlurryCall2", _eventName + "***" + _event);
}

void Ads::SetVideoTrue(const std::string&) { IHaveWW = true; }

void Ads::VideoEndedGood(const std::string& Video) {
    // A check may have set the flag again while the video played.
    IHaveWW = false;
    // Other video names grant nothing but are still reported below.
    if (Video == "ExtraBall") GrantExtraBall("Ads");
    FlurryCall("Video: " + Video);
}

void Ads::NoExitPanelAd(const std::string&) {}

namespace {
const std::array<eng::Method, 4> kAdsMethods = {
    eng::method("SetVideoTrue", &Ads::SetVideoTrue),
    eng::method("VideoEndedGood", &Ads::VideoEndedGood),
    eng::method("NoExitPanelAd", &Ads::NoExitPanelAd),
    eng::routine("CheckVideo", &Ads::CheckVideo),
};
}  // namespace

std::span<const eng::Method> Ads::methods() const { return kAdsMethods; }

void Ads::awake() {
    // CheckVideo is in the table but not allowed here, as start() launches it and the host does
    // not.
    for (const char* cb : {"SetVideoTrue", "VideoEndedGood", "NoExitPanelAd"})
        eng::host().allowCallback(gameObject().name(), cb);
}

void Ads::onEnable() { eng::dontDestroyOnLoad(gameObject()); }

void Ads::start() { StartRoutine("CheckVideo"); }

eng::Routine Ads::CheckVideo() {
    // Asks at once and then every 10 s of real time, paused or not, for the object's whole life.
    for (;;) {
        HaveWW();
        co_await eng::waitRealtime(checkInterval);
    }
}
