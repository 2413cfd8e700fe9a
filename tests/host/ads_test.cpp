// Ads and AdManager: the host call's steps, the exact host method names and arguments, the
// video flags and callbacks, and the availability check.

#include <functional>

#include "HostFixture.h"
#include "engine/Engine.h"
#include "host/NotificationManager.h"

using namespace hosttest;

namespace {

// One row of the request table. The request is held as a function so that it runs inside the loop,
// after the previous row's calls have been taken; name appears in the failure message.
struct RequestCase {
    const char* name;
    std::function<void()> request;
    Call expected;
};

// The comparison covers the argument as an optional, so an empty string and no argument at all are
// different results: HideBanner must send "" while Share must send none. Two-part requests are
// joined before they are sent: FlurryCall2("PlatformNo: ", "7") gives "PlatformNo: ***7", and
// AddScore("5", 0) gives "5_0". The method strings are what the host matches on, so odd spellings
// such as ShowRewardVide0, with a zero at the end, must be kept.
TEST_F(HostTest, EveryRequestReachesTheHostByItsExactName) {
    withHost();
    const std::vector<RequestCase> cases = {
        {"Ads.ShowBanner", [] { Ads::ShowBanner("DOWN"); }, {"ShowBanner", "DOWN"}},
        {"Ads.HideBanner", [] { Ads::HideBanner(); }, {"HideBanner", ""}},
        {"Ads.ShowInterstitial", [] { Ads::ShowInterstitial(); }, {"ShowInterstitial", std::nullopt}},
        {"Ads.ShowStartInterstital",
         [] { Ads::ShowStartInterstital(); },
         {"ShowStartInterstital", std::nullopt}},
        {"Ads.ShowVideo", [] { Ads::ShowVideo("ExtraBall"); }, {"ShowVideo", "ExtraBall"}},
        {"Ads.ShowExitPanel", [] { Ads::ShowExitPanel(); }, {"ShowExitPanel", std::nullopt}},
        {"Ads.Share", [] { Ads::Share(); }, {"Share", std::nullopt}},
        {"Ads.MoreGames", [] { Ads::MoreGames(); }, {"MoreGames", std::nullopt}},
        {"Ads.FlurryCall",
         [] { Ads::FlurryCall("Finished All Levels"); },
         {"FlurryCall", "Finished All Levels"}},
        {"Ads.FlurryCall2",
         [] { Ads::FlurryCall2("PlatformNo: ", "7"); },
         {"FlurryCall2", "PlatformNo: ***7"}},
        {"Ads.FlurryCall2 empty value",
         [] { Ads::FlurryCall2("Restart Level : ", ""); },
         {"FlurryCall2", "Restart Level : ***"}},
        {"AdManager.ShowBanner", [] { AdManager::ShowBanner(); }, {"ShowBanner", ""}},
        {"AdManager.HideBanner", [] { AdManager::HideBanner(); }, {"HideBanner", ""}},
        {"AdManager.CheckIfVideoAvailable",
         [] { AdManager::CheckIfVideoAvailable(); },
         {"ImaLiVideoReward", ""}},
        {"AdManager.ShowRewardVideo", [] { AdManager::ShowRewardVideo(); }, {"ShowRewardVide0", ""}},
        {"AdManager.ShowFirstStartInterstitial",
         [] { AdManager::ShowFirstStartInterstitial(); },
         {"Deduvir_Reklame_FirstStart", ""}},
        {"AdManager.ShowInterstitial", [] { AdManager::ShowInterstitial(); }, {"Deduvir_Reklame", ""}},
        {"AdManager.FlurrySingle", [] { AdManager::FlurrySingle("e"); }, {"callFlurry_single", "e"}},
        {"AdManager.FlurryStackedEvent",
         [] { AdManager::FlurryStackedEvent("n", "v"); },
         {"callFlurry", "n***v"}},
        {"AdManager.Rate", [] { AdManager::Rate(); }, {"Rate", ""}},
        {"AdManager.Share_android", [] { AdManager::Share_android(); }, {"Share", ""}},
        {"AdManager.More", [] { AdManager::More(); }, {"More", ""}},
        {"LeaderBoard.LeaderboardOpen", [] { LeaderBoard::LeaderboardOpen(2); }, {"LeaderboardOpen", "2"}},
        {"LeaderBoard.AddScore", [] { LeaderBoard::AddScore("5", 0); }, {"AddScore", "5_0"}},
        {"Selling.Buy", [] { Selling::Buy(3); }, {"Buy", "3"}},
        {"NotificationManager.SendNotif",
         [] { NotificationManager::SendNotif(); },
         {"SetNotification", std::nullopt}},
    };
    for (const RequestCase& c : cases) {
        c.request();
        // newCalls moves its cursor on, so each row sees just its own calls. Comparing the whole
        // list also fails a request that sends nothing or sends a second call, which is why
        // Ads::Rate has its own test.
        EXPECT_EQ(newCalls(), std::vector<Call>{c.expected}) << c.name;
    }
}

// Rate makes two host calls, and the list comparison fixes their order: the request first, then
// the event.
TEST_F(HostTest, RateSendsItsEventAfterTheRequest) {
    withHost();
    Ads::Rate();
    EXPECT_EQ(newCalls(), (std::vector<Call>{{"Rate", std::nullopt}, {"FlurryCall", "Rated App !!!"}}));
}

// A request has steps before the host call, such as clearing flags or logging, and may have steps
// after it. With no transport installed the first kind must still run, and the bridge must record
// no call.
TEST_F(HostTest, WithoutAHostBeforeStepsRunAndNothingIsSent) {
    ASSERT_FALSE(eng::host().hasHost());
    eng::GameObject& o = eng::createObject("Ads");
    Ads& ads = o.addComponent<Ads>();

    // The flag is raised before each request because the fixture starts it at false; otherwise the
    // checks would pass without anything having cleared it.
    Ads::IHaveWW = true;
    ads.HaveWW();
    EXPECT_FALSE(Ads::IHaveWW);
    Ads::IHaveWW = true;
    Ads::ShowVideo("ExtraBall");
    EXPECT_FALSE(Ads::IHaveWW);
    AdManager::isVideoAvailable = AdManager::didFinishWatchingVideo = true;
    AdManager::ShowRewardVideo();
    EXPECT_FALSE(AdManager::isVideoAvailable);
    EXPECT_FALSE(AdManager::didFinishWatchingVideo);

    Ads::Rate();
    LeaderBoard::AddScore("5", 0);
    EXPECT_TRUE(eng::host().calls().empty());
    // The log line shows that AddScore really ran up to its host call, so the empty call list is
    // not just a request that did nothing. The text has two spaces before the score.
    EXPECT_TRUE(contains(newLog(), "Add Score to Leaderboard  5"));
}

// The fake host rejects two methods by name. ShowVideo shows that the steps before a failing call
// have already taken effect, and Rate shows that the steps after it are dropped.
TEST_F(HostTest, AFailedCallSkipsTheAfterStepsOnly) {
    FakeHost& host = withHost();
    host.failing = {"Rate", "ShowVideo"};
    Ads::IHaveWW = true;
    Ads::ShowVideo("ExtraBall");
    EXPECT_FALSE(Ads::IHaveWW) << "before steps ran";
    Ads::Rate();
    Ads::Share();  // the caller carries on
    // Rejected calls are recorded too, because they did reach the host. What must be absent is the
    // FlurryCall that a successful Rate would have added between Rate and Share.
    EXPECT_EQ(newCalls(), (std::vector<Call>{
                              {"ShowVideo", "ExtraBall"}, {"Rate", std::nullopt}, {"Share", std::nullopt}}))
        << "no \"Rated App !!!\" after a failed rate request";
    // calls() holds everything since the engine was made, so index 1 is Rate: ShowVideo is 0 and
    // Share is 2.
    EXPECT_FALSE(eng::host().calls()[1].ok);
    EXPECT_TRUE(contains(newLog(), "Host call Rate failed: no such method"));
}

// The check asks at the first frame and every 10 s of real time, whatever the time scale, and
// goes on after a failed ask.
struct CheckCase {
    const char* name;
    float timeScale;
    bool failing;
};

// Each case runs the same timeline on a new engine. At time scale 0 game time stands still, so the
// paused case passes only if the interval is measured in real time; the failing case shows that a
// rejected ask does not stop the repetition.
TEST_F(HostTest, AvailabilityCheckEveryTenSecondsOfRealTime) {
    for (CheckCase c :
         {CheckCase{"running", 1, false}, CheckCase{"paused", 0, false}, CheckCase{"failing", 1, true}}) {
        // The new engine has no transport and no recorded calls, so the host has to be installed
        // again for every case.
        restart();
        FakeHost& host = withHost();
        if (c.failing) host.failing = {"HaveWW"};
        eng::Time::setTimeScale(c.timeScale);
        eng::createObject("Ads").addComponent<Ads>();
        // Counts the HaveWW asks since the previous count and uses them up, so each check below
        // covers just the frames ticked since the one before it.
        auto asks = [&] {
            int n = 0;
            for (const Call& call : newCalls()) n += call == Call{"HaveWW", ""};
            return n;
        };
        engine->tick(1.0f / 60);
        EXPECT_EQ(asks(), 1) << c.name << ": first frame";
        // With the first tick this makes 599 frames, about 9.98 s, just short of the interval. The
        // next 4 reach 603 frames, about 10.05 s, which leaves a little room for rounding in the
        // summed frame times. Another 600 end at about 20.05 s and must hold exactly one more ask.
        for (int i = 0; i < 598; ++i) engine->tick(1.0f / 60);
        EXPECT_EQ(asks(), 0) << c.name << ": not before 10 s";
        for (int i = 0; i < 4; ++i) engine->tick(1.0f / 60);
        EXPECT_EQ(asks(), 1) << c.name << ": at 10 s";
        for (int i = 0; i < 600; ++i) engine->tick(1.0f / 60);
        EXPECT_EQ(asks(), 1) << c.name << ": at 20 s";
    }
}

// The host raises the flag through SetVideoTrue, whose text plays no part, and the periodic check
// lowers it again before asking anew. After the first frame, 9.5 s stays inside the first
// interval, and one more second crosses its end.
TEST_F(HostTest, VideoReadyFlagFollowsTheHostUntilTheNextCheck) {
    withHost();
    eng::createObject("Ads").addComponent<Ads>();
    engine->tick(1.0f / 60);
    EXPECT_FALSE(Ads::IHaveWW);
    EXPECT_TRUE(eng::host().deliver("Ads", "SetVideoTrue", "whatever"));
    EXPECT_TRUE(Ads::IHaveWW);
    runSeconds(9.5f);
    EXPECT_TRUE(Ads::IHaveWW) << "until the next check";
    runSeconds(1.0f);
    EXPECT_FALSE(Ads::IHaveWW) << "the check cleared it";
}

// No game manager exists in this test, so an attempted grant shows up as a log line instead of an
// extra ball. The flag is cleared and the event is sent whatever the video's name; the grant alone
// depends on it.
TEST_F(HostTest, VideoEndedGoodGrantsOnlyForExtraBall) {
    withHost();
    eng::createObject("Ads").addComponent<Ads>();
    engine->tick(1.0f / 60);
    // Drops the availability ask made in the first frame, which would otherwise show up in the
    // first case's calls.
    newCalls();
    const std::string noGrant = "Ads: no game manager to grant the extra ball";
    struct Case {
        std::string video;
        bool grants;
    };
    // The name must match exactly: a different case or a trailing space is enough to refuse the
    // grant. An empty name still produces the event "Video: ".
    for (const Case& c : {Case{"ExtraBall", true}, Case{"extraball", false}, Case{"ExtraBall ", false},
                          Case{"Coins", false}, Case{"", false}}) {
        Ads::IHaveWW = true;
        eng::host().deliver("Ads", "VideoEndedGood", c.video);
        EXPECT_FALSE(Ads::IHaveWW) << c.video;
        EXPECT_EQ(newCalls(), std::vector<Call>({{"FlurryCall", "Video: " + c.video}})) << c.video;
        EXPECT_EQ(contains(newLog(), noGrant), c.grants) << "'" << c.video << "' tried to grant";
    }
    // Two identical completions in a row are not merged, so a host that repeats the callback gets
    // two events.
    eng::host().deliver("Ads", "VideoEndedGood", "ExtraBall");
    eng::host().deliver("Ads", "VideoEndedGood", "ExtraBall");
    EXPECT_EQ(newCalls().size(), 2u) << "each completion sends its event";
}

// The host addresses an object by name and a callback by method name, so both objects have to
// outlive a scene change for later answers to find them.
TEST_F(HostTest, CallbacksAreListedAndTheObjectsSurviveSceneLoads) {
    eng::GameObject& ads = eng::createObject("Ads");
    ads.addComponent<Ads>();
    eng::GameObject& manager = eng::createObject("AdManager");
    manager.addComponent<AdManager>();
    EXPECT_TRUE(ads.persistent());
    EXPECT_TRUE(manager.persistent());

    EXPECT_TRUE(eng::host().deliver("Ads", "NoExitPanelAd", "x"));
    // HaveWW does exist on Ads, but deliver reaches just the methods listed as callbacks and
    // returns false for others.
    EXPECT_FALSE(eng::host().deliver("Ads", "HaveWW", "")) << "a request is not a callback";

    EXPECT_TRUE(eng::host().deliver("AdManager", "IzAS_statusRewardVideo", "ignored"));
    EXPECT_TRUE(AdManager::isVideoAvailable);
    EXPECT_TRUE(eng::host().deliver("AdManager", "IzAS_OdgledaoVideo", "ignored"));
    EXPECT_TRUE(AdManager::didFinishWatchingVideo) << "with no request and no flag before";
    // Reading the log moves its cursor, so the lines are kept in a variable to be searched twice.
    std::vector<std::string> lines = newLog();
    EXPECT_TRUE(contains(lines, "Video Finished  AdManager"));
    EXPECT_TRUE(contains(lines, "AdManager: no game manager to grant the extra ball"));
}

}  // namespace
