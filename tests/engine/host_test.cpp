// The host bridge: skipped calls without a host, recorded and failed calls, listed callbacks,
// the line protocol, and a real host process on the other end of the pipes.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/HostPipe.h"
#include "engine/Log.h"
#include "engine/Object.h"

using namespace eng;

namespace {

// A transport that keeps what it was sent, fails on demand, and hands out queued callbacks.
struct FakeTransport : HostTransport {
    struct Sent {
        std::string method;
        std::optional<std::string> arg;
    };
    std::vector<Sent>* sent;
    std::string failWith;
    std::vector<Callback> queued;

    explicit FakeTransport(std::vector<Sent>* s) : sent(s) {}
    bool call(const std::string& method, const std::optional<std::string>& arg, std::string& error) override {
        sent->push_back({method, arg});
        if (failWith.empty()) return true;
        error = failWith;
        return false;
    }
    std::vector<Callback> poll() override { return std::exchange(queued, {}); }
};

// Stands for a game behaviour that the host calls back.
struct Receiver : Behaviour {
    std::vector<std::string> got;
    void SetVideoTrue(const std::string& s) { got.push_back("SetVideoTrue:" + s); }
    void VideoEndedGood(const std::string& s) { got.push_back("VideoEndedGood:" + s); }
    void Secret(const std::string& s) { got.push_back("Secret:" + s); }
    std::span<const Method> methods() const override {
        static const Method table[] = {method("SetVideoTrue", &Receiver::SetVideoTrue),
                                       method("VideoEndedGood", &Receiver::VideoEndedGood),
                                       method("Secret", &Receiver::Secret)};
        return table;
    }
};

std::vector<std::string> logFrom(std::size_t start) {
    return logSince(start);
}

class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogEcho(false);
        logStart = logCount();
    }
    std::size_t logStart = 0;
};

TEST_F(HostBridgeTest, WithoutHostCallsAreSkippedAndSucceed) {
    HostBridge bridge;
    EXPECT_FALSE(bridge.hasHost());
    EXPECT_TRUE(bridge.call("ShowInterstitial"));
    EXPECT_TRUE(bridge.call("HaveWW", ""));
    EXPECT_TRUE(bridge.calls().empty());
    EXPECT_TRUE(logFrom(logStart).empty());
}

TEST_F(HostBridgeTest, CallsAreRecordedAndFailuresLogged) {
    std::vector<FakeTransport::Sent> sent;
    auto t = std::make_unique<FakeTransport>(&sent);
    FakeTransport* fake = t.get();
    HostBridge bridge;
    bridge.setTransport(std::move(t));
    ASSERT_TRUE(bridge.hasHost());

    EXPECT_TRUE(bridge.call("Rate"));
    EXPECT_TRUE(bridge.call("HideBanner", ""));
    EXPECT_TRUE(bridge.call("FlurryCall2", "PlatformNo: ***3"));
    fake->failWith = "no method with that name";
    EXPECT_FALSE(bridge.call("ShowVideo", "ExtraBall"));

    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].arg, std::nullopt);  // no argument is not one empty text
    EXPECT_EQ(sent[1].arg, std::optional<std::string>(""));
    ASSERT_EQ(bridge.calls().size(), 4u);
    const HostCallRecord& last = bridge.calls().back();
    EXPECT_EQ(last.method, "ShowVideo");
    EXPECT_EQ(last.arg, std::optional<std::string>("ExtraBall"));
    EXPECT_FALSE(last.ok);
    EXPECT_TRUE(bridge.calls()[2].ok);
    EXPECT_EQ(logFrom(logStart),
              std::vector<std::string>{"Host call ShowVideo failed: no method with that name"});
}

TEST_F(HostBridgeTest, OnlyListedCallbacksReachTheirObject) {
    Engine engine({1920, 1080, 1});
    auto& ads = createObject("Ads");
    auto& rx = ads.addComponent<Receiver>();
    std::vector<FakeTransport::Sent> sent;
    auto t = std::make_unique<FakeTransport>(&sent);
    FakeTransport* fake = t.get();
    HostBridge& bridge = engine.host();
    bridge.setTransport(std::move(t));
    bridge.allowCallback("Ads", "SetVideoTrue");
    bridge.allowCallback("Ads", "VideoEndedGood");
    engine.tick(1.0f / 60);
    logStart = logCount();

    struct Case {
        const char* object;
        const char* method;
        const char* dropped;  // the log line, or nullptr when delivered
    };
    const Case cases[] = {
        {"Ads", "SetVideoTrue", nullptr},
        // The object has it, but it is not a listed callback.
        {"Ads", "Secret", "Host callback Ads.Secret is not a listed callback; dropped"},
        // Names are case-sensitive.
        {"ads", "SetVideoTrue", "Host callback ads.SetVideoTrue: no object ads is there to receive it; dropped"},
        {"Ads", "setVideoTrue", "Host callback Ads.setVideoTrue is not a listed callback; dropped"},
        // No way around the object/method split.
        {"Ads.SetVideoTrue", "", "Host callback Ads.SetVideoTrue.: no object Ads.SetVideoTrue is there to receive it; dropped"},
        // A listed callback whose object is not (yet) there says so.
        {"Selling", "SetPrices", "Host callback Selling.SetPrices: no object Selling is there to receive it; dropped"},
    };
    bridge.allowCallback("Selling", "SetPrices");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + "." + c.method);
        rx.got.clear();
        logStart = logCount();
        EXPECT_EQ(bridge.deliver(c.object, c.method, "x"), c.dropped == nullptr);
        EXPECT_EQ(rx.got.size(), c.dropped ? 0u : 1u);
        EXPECT_EQ(logFrom(logStart), c.dropped ? std::vector<std::string>{c.dropped} : std::vector<std::string>{});
    }

    // Callbacks that arrive through the transport are delivered in the frame, in order.
    rx.got.clear();
    fake->queued = {
        {"Ads", "VideoEndedGood", "ExtraBall"}, {"Ads", "Secret", "no"}, {"Ads", "SetVideoTrue", ""}};
    engine.tick(1.0f / 60);
    EXPECT_EQ(rx.got, (std::vector<std::string>{"VideoEndedGood:ExtraBall", "SetVideoTrue:"}));
}

TEST(HostLineProtocol, EscapeRoundTrips) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"ExtraBall", "ExtraBall"},
        {"Restart Level : ***12", "Restart Level : ***12"},
        {"two\nlines", "two\\nlines"},
        {"cr\rlf\r\n", "cr\\rlf\\r\\n"},
        {"back\\slash", "back\\\\slash"},
        {"\\n is not a line feed", "\\\\n is not a line feed"},
        {"ends with \\", "ends with \\\\"},
        {"\xc5\xa1 utf-8 \t tab", "\xc5\xa1 utf-8 \t tab"},
    };
    for (auto& [plain, escaped] : cases) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(hostEscape(plain), escaped);
        EXPECT_EQ(hostUnescape(escaped), plain);
        EXPECT_EQ(hostEscape(plain).find('\n'), std::string::npos);
    }
    // Lenient reading of what a careless host may write.
    EXPECT_EQ(hostUnescape("a\\tb"), "a\\tb");
    EXPECT_EQ(hostUnescape("trailing\\"), "trailing\\");
}

TEST(HostLineProtocol, ParsesCallbackLines) {
    struct Case {
        std::string line;
        std::optional<HostTransport::Callback> want;
    };
    using CB = HostTransport::Callback;
    const Case cases[] = {
        {"callback Ads SetVideoTrue 1", CB{"Ads", "SetVideoTrue", "1"}},
        {"callback Ads VideoEndedGood", CB{"Ads", "VideoEndedGood", ""}},
        {"callback Ads VideoEndedGood ", CB{"Ads", "VideoEndedGood", ""}},
        {"callback LeaderBoard IsLogIn  Ann  Lee ", CB{"LeaderBoard", "IsLogIn", " Ann  Lee "}},
        {"callback Selling SetPrices 0.99*0_1.99*1", CB{"Selling", "SetPrices", "0.99*0_1.99*1"}},
        {"callback A B line\\nfeed \\\\ x", CB{"A", "B", "line\nfeed \\ x"}},
        {"callback Ads", std::nullopt},
        {"callback  Ads SetVideoTrue", std::nullopt},
        {"callback", std::nullopt},
        {"call Ads SetVideoTrue", std::nullopt},
        {"Callback Ads SetVideoTrue", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto got = parseHostLine(c.line);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        EXPECT_EQ(got->object, c.want->object);
        EXPECT_EQ(got->method, c.want->method);
        EXPECT_EQ(got->text, c.want->text);
    }
}

// Polls the pipe until `count` callbacks came or two seconds passed.
std::vector<HostTransport::Callback> collect(HostPipe& pipe, std::size_t count) {
    std::vector<HostTransport::Callback> got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        for (auto& cb : pipe.poll()) got.push_back(std::move(cb));
        if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

bool waitForExit(HostPipe& pipe) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (pipe.running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return !pipe.running();
}

// A host that answers each call line with a callback carrying the raw line.
const char* kEchoHost =
    "while IFS= read -r line; do"
    "  case \"$line\" in"
    "    'call Bye') printf 'callback Ads Bye\\n'; exit 0;;"
    "    *) printf 'callback Log Raw %s\\n' \"$line\";;"
    "  esac;"
    "done";

TEST_F(HostBridgeTest, PipeHostGetsCallLinesAndAnswers) {
    auto pipe = HostPipe::start(kEchoHost);
    ASSERT_TRUE(pipe);
    EXPECT_TRUE(pipe->running());
    std::string error;
    EXPECT_TRUE(pipe->call("ShowInterstitial", std::nullopt, error)) << error;
    EXPECT_TRUE(pipe->call("HaveWW", std::string(), error)) << error;
    EXPECT_TRUE(pipe->call("FlurryCall", std::string("Video: ExtraBall"), error)) << error;
    EXPECT_TRUE(pipe->call("SetIconPath", std::string("/data/a b\\c\nd"), error)) << error;
    auto got = collect(*pipe, 4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].object, "Log");
    EXPECT_EQ(got[0].method, "Raw");
    EXPECT_EQ(got[0].text, "call ShowInterstitial");
    EXPECT_EQ(got[1].text, "call HaveWW ");  // one empty text: the separator is there
    EXPECT_EQ(got[2].text, "call FlurryCall Video: ExtraBall");
    // The host saw the escaped form on one line; unescaping it gives the text back.
    EXPECT_EQ(got[3].text, "call SetIconPath /data/a b\\c\nd");

    EXPECT_FALSE(pipe->call("Two words", std::nullopt, error));
    EXPECT_TRUE(pipe->call("Bye", std::nullopt, error)) << error;
    got = collect(*pipe, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "Bye");
}

TEST_F(HostBridgeTest, PipeHostOutputIsReadLineByLine) {
    // Pieces of lines, CRLF endings, a blank line, a stray line, and a last line without a line feed.
    auto pipe = HostPipe::start(
        "printf 'callback Ads Set'; sleep 0.05; printf 'VideoTrue x\\r\\n\\nhello\\ncallback Selling IsBuyed "
        "2';"
        " exec 1>&-; sleep 0.2");
    ASSERT_TRUE(pipe);
    auto got = collect(*pipe, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].object, "Ads");
    EXPECT_EQ(got[0].method, "SetVideoTrue");
    EXPECT_EQ(got[0].text, "x");
    EXPECT_EQ(got[1].method, "IsBuyed");
    EXPECT_EQ(got[1].text, "2");
    EXPECT_EQ(logFrom(logStart), std::vector<std::string>{"Host sent a line that is not a callback: hello"});
}

TEST_F(HostBridgeTest, HostThatEndedMakesCallsFail) {
    struct Case {
        const char* what;
        const char* command;
        const char* reason;
    };
    const Case cases[] = {
        {"exited", "exit 3", "the host has exited (exit code 3)"},
        {"killed", "kill -9 $$", "the host has exited (signal 9)"},
        {"no such program", "/no/such/host-program", "the host has exited (exit code 127)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pipe = HostPipe::start(c.command);
        ASSERT_TRUE(pipe);
        ASSERT_TRUE(waitForExit(*pipe));
        HostBridge bridge;
        bridge.setTransport(std::move(pipe));
        logStart = logCount();
        EXPECT_FALSE(bridge.call("ShowBanner", "DOWN"));
        ASSERT_EQ(bridge.calls().size(), 1u);
        EXPECT_FALSE(bridge.calls()[0].ok);
        EXPECT_EQ(logFrom(logStart),
                  std::vector<std::string>{std::string("Host call ShowBanner failed: ") + c.reason});
    }
}

TEST_F(HostBridgeTest, HostThatStopsReadingDoesNotEndTheGame) {
    // Its input closes while it runs on: writing would raise SIGPIPE, which must not end us.
    auto pipe = HostPipe::start("exec 0<&-; sleep 5");
    ASSERT_TRUE(pipe);
    std::string error;
    bool failed = false;
    for (int i = 0; i < 200 && !failed; ++i) {
        failed = !pipe->call("HaveWW", std::string(), error);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, "the host closed its input");
    EXPECT_TRUE(pipe->running());
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST_F(HostBridgeTest, ClosingThePipeEndsAHostThatIgnoresIt) {
    auto pipe = HostPipe::start("trap '' TERM; sleep 30 & sleep 30");
    ASSERT_TRUE(pipe);
    pid_t pid = pipe->pid();
    auto begin = std::chrono::steady_clock::now();
    pipe.reset();
    // The host would linger 30 s; the pipe gives it well under a second before ending its group.
    // The bound is loose because a loaded machine stretches every short sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_NE(::kill(pid, 0), 0);  // gone and reaped
    // Its children go with it (once init has reaped them).
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (::kill(-pid, 0) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(::kill(-pid, 0), 0);
}

}  // namespace

namespace {

// Hands out as many callbacks as asked for, every poll, like a host that never pauses.
struct FloodTransport : HostTransport {
    std::size_t perPoll;
    std::string text;
    std::size_t polls = 0;
    FloodTransport(std::size_t n, std::string t) : perPoll(n), text(std::move(t)) {}
    bool call(const std::string&, const std::optional<std::string>&, std::string&) override { return true; }
    std::vector<Callback> poll() override {
        ++polls;
        return std::vector<Callback>(perPoll, Callback{"Ads", "SetVideoTrue", text});
    }
};

}  // namespace

// Whatever a transport hands over, a frame delivers a bounded share and holds a bounded rest.
TEST_F(HostBridgeTest, AFrameTakesABoundedShareOfAFlood) {
    struct Case {
        const char* what;
        std::size_t perPoll;
        std::size_t textBytes;
        std::size_t perFrame;  // deliveries in each frame
    };
    const Case cases[] = {
        {"many short callbacks", 100000, 1, HostBridge::maxCallbacksPerFrame},
        {"a few, each under the byte cap", 10, 30000, 2},
        {"one longer than the byte cap still goes", 3, 200000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine({1920, 1080, 1});
        auto& rx = createObject("Ads").addComponent<Receiver>();
        auto t = std::make_unique<FloodTransport>(c.perPoll, std::string(c.textBytes, 't'));
        FloodTransport* flood = t.get();
        engine.host().setTransport(std::move(t));
        engine.host().allowCallback("Ads", "SetVideoTrue");
        logStart = logCount();
        for (int frame = 0; frame < 30; ++frame) {
            rx.got.clear();
            engine.tick(1.0f / 60);
            EXPECT_EQ(rx.got.size(), c.perFrame);
            EXPECT_LE(engine.host().waiting(), HostBridge::maxWaiting);
        }
        EXPECT_LT(flood->polls, 30u) << "a transport is asked again only once the queue runs short";
        EXPECT_LE(logFrom(logStart).size(), 10u) << "what is dropped is logged a few times a second";
    }
}

TEST_F(HostBridgeTest, TheRecordOfCallsKeepsTheLatest) {
    std::vector<FakeTransport::Sent> sent;
    HostBridge bridge;
    bridge.setTransport(std::make_unique<FakeTransport>(&sent));
    for (std::size_t i = 0; i < HostBridge::maxRecordedCalls + 500; ++i) bridge.call("FlurryCall", std::to_string(i));
    ASSERT_EQ(bridge.calls().size(), HostBridge::maxRecordedCalls);
    EXPECT_EQ(bridge.calls().front().arg, std::optional<std::string>("500"));
    EXPECT_EQ(sent.size(), HostBridge::maxRecordedCalls + 500) << "every call still reaches the host";

    const std::string longText(100000, 'v');
    for (int i = 0; i < 200; ++i) bridge.call("FlurryCall", longText);
    std::size_t bytes = 0;
    for (const HostCallRecord& r : bridge.calls()) bytes += r.method.size() + (r.arg ? r.arg->size() : 0);
    EXPECT_LE(bytes, HostBridge::maxRecordedCallBytes);
    EXPECT_EQ(bridge.calls().back().arg, longText);
}

TEST_F(HostBridgeTest, UnknownCallbacksAreLoggedShortAndRarely) {
    HostBridge bridge;
    const std::string longName(100000, 'm');
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(bridge.deliver("Ads", longName, "x"));
    std::vector<std::string> lines = logFrom(logStart);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 10u);
    for (const std::string& l : lines) EXPECT_LT(l.size(), 200u) << l.substr(0, 100);
    EXPECT_NE(lines[0].find("(100004 bytes)"), std::string::npos) << lines[0];
}

// The pipe's reading, fed by hand: a frame's lines at a time, pieces joined, long lines dropped.
TEST_F(HostBridgeTest, TheLineReaderTakesAFramesShareAndDropsWhatIsNotALine) {
    HostLineReader r;
    std::string flood;
    for (int i = 0; i < 1000; ++i) flood += "y\n";
    r.feed(flood);
    r.feed("callback Ads SetVideoTrue 1\n");
    // 1001 lines go in takes of 64; the callback after the flood comes through in its turn.
    int takes = 0;
    std::vector<HostTransport::Callback> got;
    do {
        for (auto& cb : r.take(64)) got.push_back(std::move(cb));
        ++takes;
    } while (r.linesWaiting() && takes < 100);
    EXPECT_EQ(takes, 16);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "SetVideoTrue");
    EXPECT_LE(logFrom(logStart).size(), 10u) << "the dropped lines are logged a few times a second";

    // A line in pieces; a line longer than the cap, dropped whole; the line after it is read.
    HostLineReader pieces;
    pieces.feed("callback Ads Set");
    EXPECT_TRUE(pieces.take(64).empty());
    pieces.feed("VideoTrue a\r\n");
    ASSERT_EQ(pieces.take(64).size(), 1u);
    const std::string chunk(64 * 1024, 'z');
    for (std::size_t fed = 0; fed <= HostLineReader::maxLine + chunk.size(); fed += chunk.size()) {
        pieces.feed(chunk);
        EXPECT_TRUE(pieces.take(64).empty());
        EXPECT_LE(pieces.buffered(), HostLineReader::maxLine + chunk.size());
    }
    pieces.feed("zzz\ncallback Ads VideoEndedGood ExtraBall\ncallback Ads SetVideoTrue");
    got = pieces.take(64);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "ExtraBall");
    got = pieces.finish();
    ASSERT_EQ(got.size(), 1u) << "a last line without a line feed counts once the host is gone";
    EXPECT_EQ(got[0].method, "SetVideoTrue");
}

// A host that writes without pause: each poll returns a frame's share, and what is held stays small.
TEST_F(HostBridgeTest, AFloodingHostProcessIsReadAFramesShareAtATime) {
    for (const char* command : {"yes", "yes 'callback Ads SetVideoTrue 1'"}) {
        SCOPED_TRACE(command);
        auto pipe = HostPipe::start(command);
        ASSERT_TRUE(pipe);
        std::size_t callbacks = 0;
        for (int i = 0; i < 300; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            std::vector<HostTransport::Callback> got = pipe->poll();
            EXPECT_LE(got.size(), HostBridge::maxCallbacksPerFrame);
            callbacks += got.size();
        }
        if (std::string(command) != "yes") {
            EXPECT_GT(callbacks, 0u);
        }
        EXPECT_LE(logFrom(logStart).size(), 40u);
        logStart = logCount();
    }
}
