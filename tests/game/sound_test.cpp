// Sound: the effect table and music through "SoundOn", the sound toggle, and the victory
// sequence, read from the headless play record.

#include "GameFixture.h"

#include "audio/AudioManager.h"
#include "engine/Audio.h"
#include "audio/SoundsEff.h"

using gametest::GameFixture;

// Runs the manager's sound calls against silent clips and checks what the headless audio log
// recorded. Setup boots the game and then wires in the sources and clip tables, in that order,
// since the wiring needs a manager to fill. Each clip's name tells its table and place, so a test
// can compare plain strings. Reading the log moves a shared cursor forward, so each read returns
// just what happened since the last one, and tests read once to discard earlier sounds.
class SoundFixture : public GameFixture {
protected:
    std::vector<std::unique_ptr<eng::AudioClip>> clips;
    eng::AudioSource* musicSrc = nullptr;
    std::size_t cursor = 0;

    void SetUp() override {
        boot();
        wire();
    }

    void wire() {
        clips.clear();
        auto clip = [&](const std::string& n) {
            // The fixture owns the clips while the manager gets raw pointers. Each clip has its
            // own heap allocation, so those pointers stay valid when the vector grows.
            clips.push_back(std::make_unique<eng::AudioClip>(n, std::vector<std::int16_t>(441, 0)));
            return clips.back().get();
        };
        // The manager's own source and the music source; re-create the manager so it takes them.
        managerObj->setActive(false);
        managerObj->addComponent<eng::AudioSource>();
        m->AudSrc = managerObj->getComponent<eng::AudioSource>();
        musicSrc = &eng::createObject("BGMusic").addComponent<eng::AudioSource>();
        musicSrc->loop = true;
        m->BGMusicSrc = musicSrc;
        for (int i = 0; i < SoundsEff::Count; ++i) m->Sounds.push_back(clip("slot" + std::to_string(i)));
        m->BgMusics = {clip("menu"), clip("level1")};
        managerObj->setActive(true);
        // Moves the cursor past whatever switching the manager back on recorded, so a test's first
        // read starts clean.
        eng::audio().eventsSince(cursor);
    }

    /// Clips played since the last call: "slotN" for effects, "music:name" / "stop:name" for music.
    std::vector<std::string> played() {
        std::vector<std::string> out;
        for (const eng::AudioEvent& e : eng::audio().eventsSince(cursor)) {
            if (e.kind == "oneshot" && e.event == "play") out.push_back(e.clip);
            else if (e.kind == "music") out.push_back((e.event == "play" ? "music:" : "stop:") + e.clip);
        }
        return out;
    }
};

using Played = std::vector<std::string>;

TEST_F(SoundFixture, EffectsAndMusicFollowTheSetting) {
    m->PlaySound(SoundsEff::HitBottle);
    m->PlaySound(SoundsEff::HitPlatform);  // same frame: both sound
    m->PlayMusic(1);
    EXPECT_EQ(played(), (Played{"slot2", "slot3", "music:level1"}));
    eng::settings().setInt("SoundOn", 0);
    m->PlaySound(SoundsEff::HitBottle);
    m->PlayMusic(0);
    EXPECT_TRUE(played().empty());
    // The refused request for track 0 must not swap the clip either: the source still holds track
    // 1 from before the sound went off.
    EXPECT_EQ(musicSrc->clip, m->BgMusics[1]) << "the player keeps its clip";
}

TEST_F(SoundFixture, IndicesOutsideTheTablesPlayNothing) {
    for (int bad : {-1, 16, 99}) {
        m->PlaySound(bad);
        m->PlayMusic(bad);
    }
    // Two tracks fill places 0 and 1, so 2 is the first index past the end.
    m->PlayMusic(2);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(m->BgMusics.size(), 2u);
}

TEST_F(SoundFixture, MenuMusicAtStartAndLevelMusicWithTwoTracks) {
    run(0.6f);
    EXPECT_EQ(played(), (Played{"music:menu"}));
    for (int i = 0; i < 5; ++i) {
        m->InstPlatform(i);
        Played p = played();
        // Just the last event is compared, so a stop of the previous track may come before it.
        EXPECT_EQ(p.back(), "music:level1") << "with two tracks every level plays track 1";
    }
}

TEST_F(SoundFixture, SoundOffAtStartStartsNoTrack) {
    // SetUp has already booted without this setting. It has to be in place before the manager
    // starts, so the test boots again and repeats the wiring.
    boot({{"SoundOn", 0}});
    wire();
    run(0.6f);
    EXPECT_TRUE(played().empty());
    EXPECT_FALSE(soundOn->activeSelf());
    EXPECT_TRUE(soundOff->activeSelf());
}

TEST_F(SoundFixture, ToggleClicksOnlyWhenSwitchingOff) {
    run(0.6f);
    played();
    m->ToggleSound();  // "SoundOn" absent: on -> off
    // The click comes before the stop and is heard at all because it plays while the setting still
    // counts as on.
    EXPECT_EQ(played(), (Played{"slot13", "stop:menu"}));
    EXPECT_EQ(store("SoundOn"), 0);
    EXPECT_FALSE(soundOn->activeSelf());
    EXPECT_TRUE(soundOff->activeSelf());
    EXPECT_FALSE(musicSrc->isPlaying());
    m->ToggleSound();  // off -> on: no click, the music player starts what it holds
    EXPECT_EQ(played(), (Played{"music:menu"}));
    EXPECT_EQ(store("SoundOn"), 1);
    EXPECT_TRUE(soundOn->activeSelf());
    EXPECT_TRUE(musicSrc->isPlaying());
}

TEST_F(SoundFixture, VictorySequencePlaysOneChimePerStar) {
    // For three stars the opening sound comes at 0.5, the first chime at 0.5 + 0.4 = 0.9, and the
    // others 0.3 apart at 1.2 and 1.5.
    struct Case { int stars; std::vector<float> at; };
    // wait1 0.5, wait2 0.4, wait3 0.3 (the fixture's values).
    const Case cases[] = {{0, {0.5f}}, {1, {0.5f, 0.9f}}, {3, {0.5f, 0.9f, 1.2f, 1.5f}}};
    run(0.6f);
    for (const Case& c : cases) {
        BottleScript::StarsToDisplay = c.stars;
        played();
        m->LevelSounds();
        std::vector<float> times;
        std::vector<std::string> what;
        float t = 0;
        // 150 frames are 2.5 seconds, well past the last chime at 1.5, so an extra sound would be
        // caught by the size check.
        for (int f = 0; f < 150; ++f) {
            frames(1);
            t += 1.0f / 60;
            for (auto& s : played()) {
                times.push_back(t);
                what.push_back(s);
            }
        }
        ASSERT_EQ(times.size(), c.at.size()) << c.stars << " stars";
        for (std::size_t i = 0; i < times.size(); ++i) {
            // The tolerance is a little over two frames, because sounds can start only on a frame.
            EXPECT_NEAR(times[i], c.at[i], 0.04f) << c.stars << " stars, sound " << i;
            EXPECT_EQ(what[i], i == 0 ? "slot11" : "slot12");
        }
    }
}

TEST_F(SoundFixture, SoundSwitchedOffDuringTheSequenceSilencesTheRest) {
    run(0.6f);
    played();
    BottleScript::StarsToDisplay = 3;
    m->LevelSounds();
    run(1.0f);
    // By 1.0 second the sounds due at 0.5 and 0.9 have played; those due at 1.2 and 1.5 fall after
    // the switch.
    EXPECT_EQ(played(), (Played{"slot11", "slot12"}));
    eng::settings().setInt("SoundOn", 0);
    run(1.0f);
    EXPECT_TRUE(played().empty());
    EXPECT_FALSE(m->IsRoutineRunning("LvlSounds")) << "it still ran to its end";
}

TEST(AudioManagerTest, PlaysItsOwnTableWhenSoundIsOn) {
    eng::setLogEcho(false);
    eng::Engine engine({1920, 1080, 3});
    eng::AudioClip a("a", std::vector<std::int16_t>(100, 0)), b("b", std::vector<std::int16_t>(100, 0));
    eng::GameObject& o = eng::createObject("Sfx");
    // The object stays inactive until its source and clip table are both in place.
    o.setActive(false);
    o.addComponent<eng::AudioSource>();
    AudioManager& am = o.addComponent<AudioManager>();
    am.Sounds = {&a, &b};
    o.setActive(true);
    std::size_t cursor = 0;
    eng::audio().eventsSince(cursor);
    am.PlaySound(1);
    // Index 2 is just past the two clips and -1 is below them; index 0 is valid but comes after
    // the sound is off. That leaves one event, from index 1.
    am.PlaySound(2);
    am.PlaySound(-1);
    eng::settings().setInt("SoundOn", 0);
    am.PlaySound(0);
    auto ev = eng::audio().eventsSince(cursor);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].clip, "b");
}
