// The JNI host on a desktop Java VM: every host method the game calls with its signature, on the
// test's host activity and on the app's own; texts with characters outside the basic plane, NUL
// and line breaks; failures (a Java exception, a missing method, no activity) that leave nothing
// pending; callbacks from other Java threads; and the bounds on what a host may queue.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Jvm.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/HostJni.h"
#include "engine/HostLimits.h"
#include "engine/Log.h"

using namespace std::string_literals;
using eng::HostJni;
using eng::HostTransport;

namespace {

struct HostMethod {
    const char* name;
    std::optional<std::string> arg;
};

// Every host method the game calls, with the text (or none) it sends. "Rate" and "Share" go
// with and without a text.
std::vector<HostMethod> gameCalls(const std::string& iconFolder) {
    return {
        {"ShowBanner", "DOWN"},
        {"ShowBanner", ""},
        {"HideBanner", ""},
        {"ShowInterstitial", std::nullopt},
        {"ShowStartInterstital", std::nullopt},
        {"ShowExitPanel", std::nullopt},
        {"MoreGames", std::nullopt},
        {"Rate", std::nullopt},
        {"Rate", ""},
        {"Share", std::nullopt},
        {"Share", ""},
        {"HaveWW", ""},
        {"ShowVideo", "ExtraBall"},
        {"FlurryCall", "Rated App !!!"},
        {"FlurryCall2", "PlatformNo: ***3"},
        {"callFlurry_single", "Finished All Levels"},
        {"callFlurry", "Restart Level : ***7"},
        {"Deduvir_Reklame", ""},
        {"Deduvir_Reklame_FirstStart", ""},
        {"ImaLiVideoReward", ""},
        {"ShowRewardVide0", ""},
        {"More", ""},
        {"LogIn", ""},
        {"LogOut", ""},
        {"SetIconPath", iconFolder},
        {"LeaderboardOpen", "0"},
        {"AddScore", "5_0"},
        {"Buy", "1"},
        {"BuyNonConsumable", "2"},
        {"Subscribe", "3"},
        {"CancelSubscribe", "3"},
        {"SetNotification", std::nullopt},
    };
}

std::string describe(const HostMethod& m) {
    return std::string(m.name) + (m.arg ? "(String):" + *m.arg : "()");
}

std::vector<HostTransport::Callback> drain(HostJni& host) {
    std::vector<HostTransport::Callback> all;
    for (;;) {
        auto got = host.poll();
        if (got.empty()) return all;
        for (auto& cb : got) all.push_back(std::move(cb));
    }
}

class HostJniTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogEcho(false);
        ASSERT_NE(jvmtest::vm(), nullptr);
        jvmtest::setTestActivity(true);
        host = HostJni::create(jvmtest::vm(), jvmtest::kTestActivity);
        ASSERT_TRUE(host);
        drain(*host);
        jvmtest::takeCalls();
        char tmpl[] = "/tmp/topple-jni-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool call(const std::string& method, const std::optional<std::string>& arg = std::nullopt) {
        error.clear();
        return host->call(method, arg, error);
    }
    std::unique_ptr<HostJni> host;
    std::string error;
    std::filesystem::path dir;
};

TEST_F(HostJniTest, EveryHostMethodTheGameCallsIsFoundWithItsSignature) {
    const int refsBefore = jvmtest::jniLocalRefs();
    std::vector<std::string> want;
    for (const HostMethod& m : gameCalls(dir.string())) {
        SCOPED_TRACE(describe(m));
        EXPECT_TRUE(call(m.name, m.arg)) << error;
        want.push_back(describe(m));
    }
    EXPECT_EQ(jvmtest::takeCalls(), want);
    EXPECT_EQ(jvmtest::jniLocalRefs(), refsBefore);  // every local reference was deleted
}

TEST_F(HostJniTest, TheAppsHostActivityAnswersAsAHostWithoutServices) {
    // The app's own activity class, compiled against the stand-ins, as SDL would create it.
    JNIEnv* env = jvmtest::env();
    jclass cls = jvmtest::findClass(jvmtest::kAppActivity);
    jobject activity = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    ASSERT_NE(activity, nullptr);
    env->CallVoidMethod(activity, env->GetMethodID(cls, "onCreate", "(Landroid/os/Bundle;)V"), nullptr);
    jvmtest::check(env);
    auto app = HostJni::create(jvmtest::vm(), jvmtest::kAppActivity);

    for (const HostMethod& m : gameCalls(dir.string())) {
        SCOPED_TRACE(describe(m));
        std::string err;
        EXPECT_TRUE(app->call(m.name, m.arg, err)) << err;
    }
    // Without ads, games or billing: no video, nobody logged in, no prices; the exit prompt
    // has no ad and leaves.
    std::vector<std::string> answers;
    for (auto& cb : drain(*app)) answers.push_back(cb.object + "." + cb.method + ":" + cb.text);
    EXPECT_EQ(answers,
              (std::vector<std::string>{"Ads.NoExitPanelAd:", "LeaderBoard.LogOut:", "LeaderBoard.LogOut:"}));

    jclass base = jvmtest::findClass("android/app/Activity");
    EXPECT_TRUE(env->GetBooleanField(activity, env->GetFieldID(base, "finished", "Z")));
    jobject window =
        env->CallObjectMethod(activity, env->GetMethodID(base, "getWindow", "()Landroid/view/Window;"));
    jvmtest::check(env);
    jclass windowClass = env->GetObjectClass(window);
    EXPECT_NE(env->GetIntField(window, env->GetFieldID(windowClass, "flags", "I")) & 0x80, 0)
        << "keep screen on";
    jobject started = env->GetObjectField(activity, env->GetFieldID(base, "started", "Ljava/util/List;"));
    jclass list = env->GetObjectClass(started);
    EXPECT_EQ(env->CallIntMethod(started, env->GetMethodID(list, "size", "()I")), 4)
        << "Rate and Share, twice each";
    jvmtest::check(env);

    // Gone once destroyed: calls fail instead of reaching a dead activity.
    env->CallVoidMethod(activity, env->GetMethodID(cls, "onDestroy", "()V"));
    jvmtest::check(env);
    std::string err;
    EXPECT_FALSE(app->call("ShowInterstitial", std::nullopt, err));
    EXPECT_EQ(err, "no current activity");
    for (jobject r : {static_cast<jobject>(cls), activity, static_cast<jobject>(base), window,
                      static_cast<jobject>(windowClass), started, static_cast<jobject>(list)})
        env->DeleteLocalRef(r);
}

TEST_F(HostJniTest, TextsCrossAsUtf16BothWays) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"A", "0041"},
        {"\xc3\xab", "00eb"},               // ë
        {"\xe2\x82\xac", "20ac"},           // €
        {"\xf0\x9f\x8e\xb3", "d83c dfb3"},  // 🎳, outside the basic plane: a surrogate pair
        {"a\0b"s, "0061 0000 0062"},        // NUL inside a text
        {"l\nf\r\n", "006c 000a 0066 000d 000a"},
        {"\xc0\x80", "fffd fffd"},  // JNI's modified UTF-8 for NUL is not UTF-8
        {"\xed\xa0\xbd\xed\xbe\xb3", "fffd fffd fffd fffd fffd fffd"},  // nor are encoded surrogates
        {"\xff x", "fffd 0020 0078"},
        {"\xe2\x82", "fffd fffd"},  // cut short
    };
    for (const auto& [text, codes] : cases) {
        SCOPED_TRACE(codes);
        ASSERT_TRUE(call("Codes", text)) << error;
        auto got = drain(*host);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].text, codes);
    }

    // A round trip, checked on the Java side too (Echo throws unless it got exactly this).
    const std::string awkward = "Zo\xc3\xab \xf0\x9f\x8e\xb3 \0 nul\nlf\r\ncrlf \xe2\x82\xac"s;
    ASSERT_TRUE(call("Echo", awkward)) << error;
    auto back = drain(*host);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].object, "Echo");
    EXPECT_EQ(back[0].method, "Back");
    EXPECT_EQ(back[0].text, awkward);

    // Unpaired surrogates from Java become U+FFFD.
    ASSERT_TRUE(call("Unpaired")) << error;
    back = drain(*host);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text,
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd"
              "c");
}

TEST_F(HostJniTest, FailuresBecomeTheCallsErrorAndTheGameGoesOn) {
    struct Case {
        const char* what;
        const char* cls;
        const char* method;
        std::optional<std::string> arg;
        bool activity;
        std::string error;
    };
    const Case cases[] = {
        {"a Java exception", jvmtest::kTestActivity, "Boom", std::nullopt, true,
         "Boom threw java.lang.IllegalArgumentException: boom \xe2\x86\x92 no host"},
        {"Echo's own check", jvmtest::kTestActivity, "Echo", "plain", true,
         "Echo threw java.lang.IllegalStateException: Echo got 0070 006c 0061 0069 006e"},
        {"a missing method", jvmtest::kTestActivity, "NoSuchMethod", std::nullopt, true,
         "the host activity has no method NoSuchMethod()V"},
        {"a text for a method without one", jvmtest::kTestActivity, "ShowInterstitial", "", true,
         "the host activity has no method ShowInterstitial(Ljava/lang/String;)V"},
        {"no text for a method with one", jvmtest::kTestActivity, "ShowBanner", std::nullopt, true,
         "the host activity has no method ShowBanner()V"},
        {"a name JNI would misread", jvmtest::kTestActivity, "Show(Ljava/lang/String;)V", std::nullopt, true,
         "'Show(Ljava/lang/String;)V' is not a method name"},
        {"an empty name", jvmtest::kTestActivity, "", std::nullopt, true, "'' is not a method name"},
        {"a null activity", jvmtest::kTestActivity, "ShowInterstitial", std::nullopt, false,
         "no current activity"},
        {"a current activity of another type", "org/topple/test/UntypedActivity", "ShowInterstitial",
         std::nullopt, true,
         "org.topple.test.UntypedActivity has no static currentActivity (java.lang.NoSuchFieldError: "
         "currentActivity)"},
        {"a missing class", "org/topple/test/NoSuchActivity", "ShowInterstitial", std::nullopt, true,
         "no host activity class org.topple.test.NoSuchActivity (java.lang.NoClassDefFoundError: "
         "org/topple/test/NoSuchActivity)"},
    };
    eng::Engine engine({1920, 1080, 1});
    const int refsBefore = jvmtest::jniLocalRefs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jvmtest::setTestActivity(c.activity);
        engine.host().setTransport(HostJni::create(jvmtest::vm(), c.cls));
        std::size_t logStart = eng::logCount();
        bool ok = c.arg ? engine.host().call(c.method, *c.arg) : engine.host().call(c.method);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(jvmtest::env()->ExceptionCheck()) << "left pending";
        EXPECT_EQ(eng::logSince(logStart),
                  std::vector<std::string>{"Host call " + std::string(c.method) + " failed: " + c.error});
        ASSERT_FALSE(engine.host().calls().empty());
        EXPECT_FALSE(engine.host().calls().back().ok);

        // The game goes on: frames run and the next good call reaches the host.
        engine.tick(1.0f / 60);
        jvmtest::setTestActivity(true);
        engine.host().setTransport(HostJni::create(jvmtest::vm(), jvmtest::kTestActivity));
        EXPECT_TRUE(engine.host().call("HideBanner", ""));
        engine.tick(1.0f / 60);
    }
    EXPECT_EQ(jvmtest::jniLocalRefs(), refsBefore);
}

TEST_F(HostJniTest, CallbacksFromOtherJavaThreadsArriveInOrderAFrameAtATime) {
    JNIEnv* env = jvmtest::env();
    jclass cls = jvmtest::findClass(jvmtest::kTestActivity);
    jmethodID fromThreads = env->GetStaticMethodID(cls, "sendFromThreads", "(II)V");
    env->CallStaticVoidMethod(cls, fromThreads, jint(4), jint(100));
    jvmtest::check(env);

    std::map<std::string, int> next;  // per thread, the number it should send next
    std::size_t total = 0;
    for (;;) {
        auto got = host->poll();
        if (got.empty()) break;
        EXPECT_LE(got.size(), eng::hostlimits::callbacksPerFrame);
        for (auto& cb : got) {
            EXPECT_EQ(cb.object, "Threads");
            EXPECT_EQ(cb.text, std::to_string(next[cb.method]++)) << cb.method;
        }
        total += got.size();
    }
    EXPECT_EQ(total, 400u);
    EXPECT_EQ(next.size(), 4u);

    // A host that floods the game while it does not read: what is held is bounded and the
    // rest is dropped, told once on the main thread; nothing already held is lost.
    std::size_t logStart = eng::logCount();
    const int flood = int(eng::hostlimits::pendingCallbacks) + 100;
    env->CallStaticVoidMethod(cls, fromThreads, jint(1), jint(flood));
    jvmtest::check(env);
    auto held = drain(*host);
    EXPECT_EQ(held.size(), eng::hostlimits::pendingCallbacks);
    EXPECT_EQ(held.back().text, std::to_string(eng::hostlimits::pendingCallbacks - 1));
    EXPECT_EQ(
        eng::logSince(logStart),
        std::vector<std::string>{"Host sent 100 callbacks while the game did not read them; dropped (last: "
                                 "Threads.T0)"});

    // One text may be as long as the limit, not longer.
    jmethodID sendLong = env->GetStaticMethodID(cls, "sendLong", "(I)V");
    env->CallStaticVoidMethod(cls, sendLong, jint(eng::hostlimits::textBytes));
    jvmtest::check(env);
    env->CallStaticVoidMethod(cls, sendLong, jint(eng::hostlimits::textBytes + 1));
    jvmtest::check(env);
    auto got = drain(*host);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text.size(), eng::hostlimits::textBytes);
    EXPECT_EQ(eng::logSince(logStart).size(), 1u);
    env->DeleteLocalRef(cls);
}

TEST_F(HostJniTest, CallbacksWaitForTheTransportAndCallsComeFromAnyThread) {
    // Sent before the game made its transport (the app's activity may answer early): kept.
    host.reset();
    JNIEnv* env = jvmtest::env();
    jclass cls = jvmtest::findClass(jvmtest::kTestActivity);
    env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "sendFromThreads", "(II)V"), jint(1), jint(1));
    jvmtest::check(env);
    env->DeleteLocalRef(cls);
    host = HostJni::create(jvmtest::vm(), jvmtest::kTestActivity);
    auto got = drain(*host);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "T0");

    // A thread the VM has not seen is attached for the call (and detached when it ends).
    bool ok = false;
    std::string err;
    std::thread t([&] { ok = host->call("ShowStartInterstital", std::nullopt, err); });
    t.join();
    EXPECT_TRUE(ok) << err;
    EXPECT_EQ(jvmtest::takeCalls(), std::vector<std::string>{"ShowStartInterstital()"});
}

}  // namespace
