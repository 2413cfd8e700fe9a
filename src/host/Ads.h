#pragma once
// The facade for ads and analytics requests, and the rewarded-video availability check.

#include <span>
#include <string>

#include "engine/Object.h"

/// Ads, analytics, rating and sharing requests to the host; one object in the scene carries it
/// and receives the host's video callbacks. The object survives scene loads.
class Ads : public eng::Behaviour {
public:
    /// The host reported a rewarded video ready and nothing has cleared it since.
    static bool IHaveWW;

    /// Banner at the placement `x` (the game passes "DOWN").
    static void ShowBanner(const std::string& x);
    static void HideBanner();
    static void ShowInterstitial();
    static void ShowStartInterstital();
    /// Clears IHaveWW and asks the host whether a rewarded video is ready.
    void HaveWW();
    /// Clears IHaveWW and asks the host to show the rewarded video `Video`.
    static void ShowVideo(const std::string& Video);
    static void ShowExitPanel();
    static void Share();
    static void MoreGames();
    /// Asks the host to let the player rate the game; then the event "Rated App !!!".
    static void Rate();
    /// A single analytics event.
    static void FlurryCall(const std::string& what);
    /// A stacked analytics event: name + "***" + value.
    static void FlurryCall2(const std::string& _eventName, const std::string& _event);

    /// Host callback: a rewarded video is ready.
    void SetVideoTrue(const std::string& None);
    /// Host callback: the video `Video` was watched to its end; "ExtraBall" grants a ball.
    void VideoEndedGood(const std::string& Video);
    /// Host callback: accepted and ignored.
    void NoExitPanelAd(const std::string& what);

    /// Seconds of real time between two availability checks.
    static constexpr float checkInterval = 10.0f;

    void awake() override;
    void onEnable() override;
    void start() override;
    std::span<const eng::Method> methods() const override;

    /// The availability check: HaveWW at once and then every checkInterval of real time.
    eng::Routine CheckVideo();
};
