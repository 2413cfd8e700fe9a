#pragma once
// The second ads facade, under the host's other method names. The game calls none of its
// requests; the host may still send its two callbacks.

#include <span>
#include <string>

#include "engine/Object.h"

/// Ads and analytics requests under the alternative host names; survives scene loads.
class AdManager : public eng::Behaviour {
public:
    /// Set by the host's IzAS_statusRewardVideo, cleared by ShowRewardVideo.
    static bool isVideoAvailable;
    /// Set by the host's IzAS_OdgledaoVideo, cleared by ShowRewardVideo.
    static bool didFinishWatchingVideo;

    static void ShowBanner();
    static void HideBanner();
    /// Asks the host "ImaLiVideoReward".
    static void CheckIfVideoAvailable();
    /// Clears both flags and asks the host "ShowRewardVide0".
    static void ShowRewardVideo();
    static void ShowFirstStartInterstitial();
    static void ShowInterstitial();
    /// A single analytics event.
    static void FlurrySingle(const std::string& _event);
    /// A stacked analytics event: name + "***" + value.
    static void FlurryStackedEvent(const std::string& _eventName, const std::string& _event);
    static void Rate();
    static void Share_android();
    static void More();

    /// Host callback (its text is dropped): a rewarded video is ready.
    void IzAS_statusRewardVideo();
    /// Host callback (its text is dropped): a video was watched; grants one extra ball.
    void IzAS_OdgledaoVideo();

    void awake() override;
    void onEnable() override;
    std::span<const eng::Method> methods() const override;
};
