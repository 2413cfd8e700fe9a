// Audio sources and the audio system: the headless record and its playing rules, and the
// SDL_mixer device on the dummy driver.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <utility>
#include <thread>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/Audio.h"
#include "engine/AudioMix.h"
#include "engine/ClipCache.h"
#include "engine/Engine.h"
#include "engine/Log.h"

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

std::vector<std::int16_t> tone(float seconds, int channels = 1) {
    std::vector<std::int16_t> s(std::size_t(seconds * audioSampleRate) * std::size_t(channels));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::int16_t((i % 100) * 200 - 10000);
    return s;
}

struct HeadlessAudio : ::testing::Test {
    HeadlessAudio() {
        setLogEcho(false);
        useHeadlessAudio(true);
    }
    Engine engine{{1920, 1080, 7}};
    AudioClip a{"A", tone(0.1f)};
    AudioClip b{"B", tone(0.2f)};
    AudioClip c{"C", tone(0.05f)};

    AudioSource& source(const char* name) { return createObject(name).addComponent<AudioSource>(); }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.tick(kDt);
    }
};

TEST_F(HeadlessAudio, OneShotsInTheSameFrameAreAllRecorded) {
    AudioSource& fx = source("Fx");
    run(1);
    fx.playOneShot(&a);
    fx.playOneShot(&b);
    fx.playOneShot(&a);
    run(1);
    const auto& log = audioLog();
    ASSERT_EQ(log.size(), 3u);
    const char* names[] = {"A", "B", "A"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].clip, names[i]);
        EXPECT_EQ(log[i].kind, "oneshot");
        EXPECT_EQ(log[i].source, "Fx");
        EXPECT_EQ(log[i].event, "play");
        EXPECT_EQ(log[i].frame, log[0].frame);
    }
    // One-shots are not the source's own clip.
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(HeadlessAudio, TheRecordKeepsTheLatestEventsOnly) {
    AudioSource& fx = source("Fx");
    const std::size_t n = 3 * AudioSystem::maxRecordedEvents + 5;
    for (std::size_t i = 0; i < n; ++i) fx.playOneShot(i + 1 == n ? &b : &a);
    EXPECT_EQ(audioLog().size(), AudioSystem::maxRecordedEvents);
    EXPECT_EQ(audioLog().back().clip, "B");
    // A reader's cursor counts every event; the ones no longer kept are skipped.
    std::size_t cursor = 10;
    EXPECT_EQ(audio().eventsSince(cursor).size(), AudioSystem::maxRecordedEvents);
    EXPECT_EQ(cursor, n);
    fx.playOneShot(&c);
    std::vector<AudioEvent> next = audio().eventsSince(cursor);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].clip, "C");
}

TEST(AudioSystem, AGameWithoutAScriptKeepsNoRecord) {
    setLogEcho(false);
    keepAudioRecord(false);
    {
        Engine engine({1920, 1080, 7});
        AudioClip a("A", tone(0.1f));
        for (int i = 0; i < 100; ++i) createObject("Fx").addComponent<AudioSource>().playOneShot(&a);
        EXPECT_TRUE(audioLog().empty());
    }
    keepAudioRecord(true);
}

TEST_F(HeadlessAudio, NothingIsPlayedWithoutAClip) {
    AudioSource& s = source("Music");
    s.play();
    s.playOneShot(nullptr);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(audioLog().empty());
}

TEST_F(HeadlessAudio, MusicReplacesMusicAndStopStopsIt) {
    AudioSource& m = source("Music");
    m.loop = true;
    m.clip = &a;
    m.play();
    run(3);
    m.clip = &b;
    m.play();
    run(100);  // far past both lengths: a loop plays on
    EXPECT_TRUE(m.isPlaying());
    m.stop();
    EXPECT_FALSE(m.isPlaying());
    m.stop();  // a second stop records nothing
    const auto& log = audioLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].clip + log[0].event, "Aplay");
    EXPECT_EQ(log[1].clip + log[1].event, "Bplay");
    EXPECT_EQ(log[2].clip + log[2].event, "Bstop");
    for (const auto& e : log) EXPECT_EQ(e.kind, "music");
    EXPECT_GT(log[1].frame, log[0].frame);
}

TEST_F(HeadlessAudio, APlainClipPlaysForItsLengthInRealTime) {
    struct Case {
        bool loop;
        float timeScale;
        int frames;
        bool playing;
    };
    // b lasts 0.2 s = 12 frames of 1/60 s; real time counts, not game time.
    const Case cases[] = {{false, 1, 6, true},
                          {false, 1, 14, false},
                          {true, 1, 14, true},
                          {false, 0, 14, false},
                          {true, 0, 200, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "loop " << k.loop << " scale " << k.timeScale << " frames " << k.frames);
        Time::setTimeScale(k.timeScale);
        AudioSource& m = source("Music");
        m.loop = k.loop;
        m.clip = &b;
        m.play();
        run(k.frames);
        EXPECT_EQ(m.isPlaying(), k.playing);
        destroy(m.gameObject());
        run(1);
    }
    Time::setTimeScale(1);
}

TEST_F(HeadlessAudio, PlayRestartsFromTheBeginning) {
    AudioSource& m = source("Music");
    m.clip = &b;
    m.play();
    run(9);
    m.play();  // 9 frames in: restarted, so it lasts another 12
    run(9);
    EXPECT_TRUE(m.isPlaying());
    run(4);
    EXPECT_FALSE(m.isPlaying());
    // Stopping a clip that has ended on its own records nothing.
    m.stop();
    EXPECT_EQ(audioLog().size(), 2u);
}

TEST_F(HeadlessAudio, DisablingOrDestroyingTheSourceStopsItsClip) {
    AudioSource& m = source("Music");
    m.loop = true;
    m.clip = &a;
    m.play();
    m.gameObject().setActive(false);
    EXPECT_FALSE(m.isPlaying());
    m.gameObject().setActive(true);
    m.play();
    destroy(m.gameObject());
    run(1);  // freed at the end of the frame without a fault
    EXPECT_EQ(audioLog().size(), 2u);
}

TEST_F(HeadlessAudio, AClipNotYetMadeIsRecordedAndPlaysForItsDeclaredLength) {
    AudioClip later("Later", 0.1f);
    AudioSource& m = source("Music");
    m.clip = &later;
    m.play();
    m.playOneShot(&later);
    ASSERT_EQ(audioLog().size(), 2u);
    run(3);
    EXPECT_TRUE(m.isPlaying());
    run(5);
    EXPECT_FALSE(m.isPlaying());
}

TEST(AudioSystem, EachEngineHasItsOwnRecord) {
    setLogEcho(false);
    useHeadlessAudio(true);
    AudioClip a("A", tone(0.1f));
    {
        Engine engine({1920, 1080, 7});
        EXPECT_EQ(audioIfAny(), nullptr);
        createObject("Fx").addComponent<AudioSource>().playOneShot(&a);
        EXPECT_EQ(audioLog().size(), 1u);
        std::size_t cursor = 0;
        EXPECT_EQ(audio().eventsSince(cursor).size(), 1u);
        EXPECT_TRUE(audio().eventsSince(cursor).empty());
    }
    Engine next({1920, 1080, 7});
    EXPECT_EQ(audioIfAny(), nullptr);
    EXPECT_TRUE(audioLog().empty());
    EXPECT_TRUE(audio().headless());
}

TEST(AudioClip, SamplesArriveOnceAndSetTheLength) {
    setLogEcho(false);
    AudioClip later("Later", 1.0f, 2);
    EXPECT_FALSE(later.ready());
    EXPECT_EQ(later.frames(), 0u);
    EXPECT_FLOAT_EQ(later.length(), 1.0f);
    std::thread supplier([&] { later.setSamples(tone(0.5f, 2)); });
    supplier.join();
    EXPECT_TRUE(later.ready());
    EXPECT_EQ(later.frames(), std::size_t(0.5f * audioSampleRate));
    EXPECT_NEAR(later.length(), 0.5f, 1e-6f);
    later.setSamples(tone(0.1f, 2));  // ignored
    EXPECT_EQ(later.frames(), std::size_t(0.5f * audioSampleRate));
}

// The device opens once per process and stays open on the driver it opened on: only the first
// case to open it in a process sees which driver that is.
bool firstToOpenTheDevice() {
    static bool opened = false;
    return !std::exchange(opened, true);
}

// The device on SDL's dummy driver. A driver that cannot open falls back to dummy.
TEST(AudioDevice, OpensOnTheDummyDriverAndPlays) {
    setLogEcho(false);
    const bool first = firstToOpenTheDevice();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    useHeadlessAudio(false);
    {
        Engine engine({1920, 1080, 3});
        AudioSystem& sys = audio();
        ASSERT_FALSE(sys.headless());
        if (first) {
            EXPECT_EQ(sys.driver(), "dummy");
        }

        AudioClip shortClip("Short", tone(0.1f));
        AudioClip loopClip("Loop", tone(0.05f, 2), 2);
        AudioSource& fx = createObject("Fx").addComponent<AudioSource>();
        AudioSource& music = createObject("Music").addComponent<AudioSource>();
        for (int i = 0; i < 40; ++i) fx.playOneShot(&shortClip, 0.5f);  // more than the channels
        EXPECT_GE(sys.activeOneShots(), 32) << "one-shots sound together, on more channels when needed";
        music.clip = &loopClip;
        music.loop = true;
        music.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        engine.tick(kDt);
        EXPECT_TRUE(music.isPlaying());
        // Forty loud one-shots at once sum to several times full scale: the device mixes them in
        // float and its bus holds the sum under the ceiling.
        const MixBus* bus = sys.mixBus();
        ASSERT_NE(bus, nullptr);
        EXPECT_GT(bus->frames(), 0u);
        EXPECT_GT(bus->limitedFrames(), 0u);
        EXPECT_LE(bus->peak(), MixBus::ceiling);
        EXPECT_GT(bus->peak(), MixBus::ceiling * 0.9f);
        EXPECT_EQ(bus->clippedSamples(), 0u);
        music.stop();
        EXPECT_FALSE(music.isPlaying());

        // A clip made later starts once its samples arrive.
        AudioClip later("Later", 0.2f);
        music.clip = &later;
        music.loop = false;
        music.play();
        EXPECT_TRUE(music.isPlaying());
        later.setSamples(tone(0.2f));
        engine.tick(kDt);
        EXPECT_TRUE(music.isPlaying());
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_FALSE(music.isPlaying());
        EXPECT_EQ(audioLog().size(), 43u);
    }
    useHeadlessAudio(true);
}

// Low memory: the device's copy of a silent clip goes only when the clip still holds its own
// samples; a clip whose samples were let go for the device's copy keeps it, so nothing is lost,
// and every clip plays again when asked.
TEST(AudioDevice, LowMemoryNeverLosesTheLastCopyOfAClip) {
    setLogEcho(false);
    firstToOpenTheDevice();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    useHeadlessAudio(false);
    {
        Engine engine({1920, 1080, 3});
        AudioSystem& sys = audio();
        ASSERT_FALSE(sys.headless());
        AudioClip blip("Blip", tone(0.02f));
        AudioClip loop("Loop", tone(0.05f, 2), 2);
        AudioSource& fx = createObject("Fx").addComponent<AudioSource>();
        AudioSource& music = createObject("Music").addComponent<AudioSource>();
        fx.playOneShot(&blip);
        music.clip = &loop;
        music.loop = true;
        music.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the blip is over
        engine.appEvent(AppEvent::LowMemory);
        for (const AudioClip* c : {&blip, &loop}) {
            SCOPED_TRACE(c->name());
            EXPECT_TRUE(c->deviceData() || !c->samples().empty()) << "one copy is left";
        }
        EXPECT_NE(loop.deviceData(), nullptr) << "it sounds";
        EXPECT_TRUE(music.isPlaying());

        engine.tick(kDt);
        fx.playOneShot(&blip);
        EXPECT_NE(blip.deviceData(), nullptr) << "plays again";
        music.stop();
        sys.releaseSilentClips();
        EXPECT_TRUE(loop.deviceData() || !loop.samples().empty());
    }
    useHeadlessAudio(true);
}

// What leaves the device is each clip's own samples, converted as they are mixed: a mono
// one-shot on both sides, then a stereo loop read from its file in the cache, around its end
// several times (SDL's disk driver writes the mix to a file). Both pass the bus at its master gain.
TEST(AudioDevice, PlaysEachClipsOwnSamplesFromMemoryAndFromItsFile) {
    setLogEcho(false);
    // The disk driver writes to the file it was given when the device opened.
    if (!firstToOpenTheDevice()) GTEST_SKIP() << "the device was opened before in this process";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("topple_capture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path capture = dir / "capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    useHeadlessAudio(false);
    std::vector<std::int16_t> mono(2000), stereo(2 * 700);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = std::int16_t(1000 + int(i % 50) * 300);
    for (std::size_t i = 0; i < stereo.size(); ++i) stereo[i] = std::int16_t(i % 2 ? -2000 - int(i % 77) * 90 : 500 + int(i % 31) * 400);
    {
        Engine engine({1920, 1080, 3});
        AudioSystem& sys = audio();
        if (sys.driver() != "disk") {
            useHeadlessAudio(true);
            GTEST_SKIP() << "the device was opened before, on " << sys.driver();
        }
        const std::uint64_t key = clipcache::keyFor("capture loop");
        ASSERT_TRUE(clipcache::store(dir, key, 2, stereo));
        AudioClip blip("Blip", mono);
        AudioClip loop("Loop", 0.0f, 2);
        ASSERT_TRUE(clipcache::load(dir, key, loop));
        AudioSource& fx = createObject("Fx").addComponent<AudioSource>();
        AudioSource& music = createObject("Music").addComponent<AudioSource>();
        fx.playOneShot(&blip);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        music.clip = &loop;
        music.loop = true;
        music.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_TRUE(music.isPlaying());
        music.stop();
    }
    useHeadlessAudio(true);
    std::ifstream in(capture, std::ios::binary);
    std::vector<float> out;
    for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) out.push_back(v);
    auto expected = [](std::int16_t s) { return float(s) * (1.0f / 32768.0f) * MixBus::masterGain; };
    std::size_t at = 0;
    while (at < out.size() && out[at] == 0.0f) ++at;
    ASSERT_LT(at + 2 * mono.size(), out.size()) << "the one-shot was heard";
    for (std::size_t k = 0; k < mono.size(); ++k) {
        ASSERT_EQ(out[at + 2 * k], expected(mono[k])) << k;
        ASSERT_EQ(out[at + 2 * k + 1], expected(mono[k])) << k;
    }
    at += 2 * mono.size();
    while (at < out.size() && out[at] == 0.0f) ++at;
    const std::size_t loops = 4;
    ASSERT_LT(at + loops * stereo.size(), out.size()) << "the loop was heard";
    for (std::size_t k = 0; k < loops * stereo.size(); ++k) ASSERT_EQ(out[at + k], expected(stereo[k % stereo.size()])) << k;
    fs::remove_all(dir);
}

}  // namespace
