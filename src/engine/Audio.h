#pragma once
// Audio: clips, the audio source component and the audio system of the current engine.
//
// How the pieces meet:
//   - An AudioClip is 16-bit PCM at 44100 Hz, mono or stereo. Its name and length are fixed when
//     it is made; its samples may arrive later from a background thread (synthesised content).
//     A clip not yet ready still "plays" for the record and for isPlaying; the device starts it
//     late once its samples arrive (one-shots only within lateOneShotWindow seconds).
//   - An AudioSource plays its own clip with play()/stop()/isPlaying() (the music player) and
//     overlays any number of one-shots with playOneShot() (the effects player).
//   - The AudioSystem belongs to the current Engine: audio() creates it on first use and
//     registers it as a System; an Engine created later gets a fresh one. Its backend is chosen
//     by useHeadlessAudio() before the first audio() call of an engine.
//   - Headless: plays nothing, records every play and stop. A looping clip plays until stopped;
//     a non-looping one until its length has elapsed in real time (Time::realtime).
//   - Device: SDL2_mixer on 32 channels, mixed in float; each source's own clip has a dedicated
//     channel (gapless loops), one-shots take any free channel. The sum passes the mix bus
//     (master gain and limiter, AudioMix.h) on its way out. When no device opens (no sound
//     card), SDL's dummy driver is used; when even that fails the system behaves as headless.
//     A clip keeps its 16-bit samples while the device plays them: the device converts them to
//     float as it mixes, and holds no float copy of its own.
//   The play record is kept only where a script or a test can read it (keepAudioRecord(), on by
//   default, off in the windowed game), and holds the last maxRecordedEvents entries; events are
//   numbered from the system's start.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/Object.h"

namespace eng {

/// The only sample rate clips and the device use.
constexpr int audioSampleRate = 44100;

/// 16-bit PCM sound, interleaved when stereo. Safe to read from the main thread while another
/// thread supplies the samples once.
class AudioClip {
public:
    /// A clip whose samples come later through setSamples(); `seconds` is its length.
    AudioClip(std::string name, float seconds, int channels = 1);
    /// A ready clip (`samples` interleaved; its length follows from their count).
    AudioClip(std::string name, std::vector<std::int16_t> samples, int channels = 1);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    /// 1 (mono) or 2 (stereo).
    int channels() const { return channels_; }
    /// Length in seconds.
    float length() const { return length_.load(std::memory_order_acquire); }
    /// Whether the samples are there (acquire: samples() may be read after true).
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    /// The samples; empty until ready().
    const std::vector<std::int16_t>& samples() const;
    /// Frames (samples per channel); 0 until ready().
    std::size_t frames() const;
    /// Supplies the samples once (any thread); later calls are ignored (logged). The clip's
    /// length becomes the samples' length.
    void setSamples(std::vector<std::int16_t> samples);

    /// Samples that stay in a file (ClipCache.h) and are read from it as the device plays them,
    /// a little at a time, instead of being held in memory. The file is kept open.
    struct SampleFile {
        int fd = -1;
        std::int64_t offset = 0;  // of the first sample, bytes
        std::size_t count = 0;    // samples (interleaved when stereo)
        SampleFile() = default;
        SampleFile(const SampleFile&) = delete;
        SampleFile& operator=(const SampleFile&) = delete;
        ~SampleFile();
        /// Reads `n` samples from sample `at` into `out`; false when the file cannot give them.
        bool read(std::size_t at, std::size_t n, std::int16_t* out) const;
    };
    /// Supplies the samples once as a file (any thread), like setSamples(); samples() then stays
    /// empty and frames() counts the file's.
    void setSamplesFromFile(std::shared_ptr<const SampleFile> file);
    /// The file the samples are read from, or null when they are in memory.
    const SampleFile* sampleFile() const { return ready() ? file_.get() : nullptr; }
    std::shared_ptr<const SampleFile> sampleFileShared() const { return ready() ? file_ : nullptr; }
    /// Reads a file's samples into memory (a device that cannot read them as it plays); main
    /// thread only. False when the file cannot give them.
    bool loadSamplesFromFile() const;

    /// Lets the samples go once the device plays a copy of them in its own form (samples() and
    /// frames() are then empty; length() stays). Main thread only.
    void releaseSamples() const;

    /// Backend data made from the samples on first play (main thread only).
    struct DeviceData;
    DeviceData* deviceData() const { return device_.get(); }
    void setDeviceData(std::unique_ptr<DeviceData> d) const;

private:
    std::string name_;
    int channels_;
    std::atomic<float> length_;
    mutable std::vector<std::int16_t> samples_;
    mutable std::shared_ptr<const SampleFile> file_;
    std::atomic<bool> ready_{false};
    mutable std::unique_ptr<DeviceData> device_;
};

class AudioSystem;
class MixBus;

/// Plays its clip (play/stop/isPlaying, optionally looping) and overlays one-shots.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    /// The clip play() starts; changing it does not affect what is already playing.
    const AudioClip* clip = nullptr;
    /// Whether play() loops the clip until stopped (gapless).
    bool loop = false;
    /// 0..1, applied to the own clip at once and to one-shots when they start.
    float volume = 1.0f;

    /// Starts `clip` from the beginning, replacing what play() started before; no clip: nothing.
    void play();
    /// Stops the clip play() started (one-shots go on); nothing when it is not playing.
    void stop();
    /// Whether the clip play() started still plays.
    bool isPlaying() const;
    /// Plays `c` once at `volume` × this source's volume over everything this source plays.
    void playOneShot(const AudioClip* c, float volumeScale = 1.0f);

    /// Disabling or destroying the source stops its own clip.
    void onDisable() override;
    void onDestroy() override;

private:
    friend class AudioSystem;
    int channel_ = -1;                    // device channel of the own clip, -1 before the first play
    const AudioClip* playing_ = nullptr;  // what play() started, null when stopped
    float startedAt_ = 0;                 // real time of the last play()
    bool playingLoop_ = false;
};

/// One entry of the play record.
struct AudioEvent {
    std::uint64_t frame = 0;
    std::string clip;
    /// "oneshot" or "music" (a source's own clip).
    std::string kind;
    /// Name of the source's object.
    std::string source;
    /// "play" or "stop".
    std::string event;
};

/// The audio of the current engine: the backend and the record.
class AudioSystem : public System {
public:
    /// Seconds after a one-shot was asked for during which a late clip still starts.
    static constexpr float lateOneShotWindow = 0.3f;

    /// Entries of the play record kept at most (the oldest go first).
    static constexpr std::size_t maxRecordedEvents = 4096;

    explicit AudioSystem(bool headless, bool keepRecord = true);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Whether nothing reaches a device (headless, or no device could be opened).
    bool headless() const;
    /// The SDL audio driver in use ("" when headless).
    std::string driver() const;
    /// The plays and stops still kept (none when the system keeps no record).
    const std::deque<AudioEvent>& events() const { return events_; }
    /// Events since `cursor` (an event number), which is advanced past them; events no longer
    /// kept are skipped.
    std::vector<AudioEvent> eventsSince(std::size_t& cursor) const;
    void clearEvents() {
        firstEvent_ += events_.size();
        events_.clear();
    }
    /// One-shots of the device still sounding (0 when headless).
    int activeOneShots() const;
    /// The device's mix bus (master gain and limiter, AudioMix.h); null when headless.
    const MixBus* mixBus() const;
    /// One line on how hard the mix bus has worked so far (for whoever tunes the mix); "" when
    /// there is no bus or nothing was mixed.
    std::string mixReport() const;

    /// Holds (true) or resumes (false) everything that sounds; what starts meanwhile holds too.
    void setPaused(bool paused);
    bool paused() const;

    /// Starts late clips whose samples have arrived; applies source volumes.
    void lateUpdate() override;
    /// Drops the device's copies of the clips that do not sound now and still hold their own
    /// samples (made again when played; a clip whose samples went to the device keeps its copy);
    /// returns how many. Nothing when headless.
    int releaseSilentClips();
    /// Pauses in the background, resumes in the foreground; low memory releases silent clips.
    void appEvent(AppEvent e) override;

    struct Impl;

private:
    friend class AudioSource;
    void play(AudioSource& s);
    void stop(AudioSource& s, bool record);
    bool isPlaying(const AudioSource& s) const;
    void playOneShot(AudioSource& s, const AudioClip& c, float volume);
    void record(const AudioClip& c, const char* kind, const AudioSource& s, const char* event);

    std::unique_ptr<Impl> impl_;
    bool recording_ = true;
    std::deque<AudioEvent> events_;
    std::size_t firstEvent_ = 0;  // number of the oldest kept event
};

/// Chooses the backend of audio systems created from now on (default: headless).
void useHeadlessAudio(bool headless);
/// Whether audio systems created from now on keep the play record (default: yes).
void keepAudioRecord(bool keep);
/// The current engine's audio system (created and registered on first use).
AudioSystem& audio();
/// The current engine's audio system, or null when none was made.
AudioSystem* audioIfAny();
/// The current engine's play record (empty when no audio system exists).
const std::deque<AudioEvent>& audioLog();

}  // namespace eng
