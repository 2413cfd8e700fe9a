// Audio clips, sources and the audio system: the play record, the headless rules and the
// SDL2_mixer device.

#include "engine/Audio.h"
#include "engine/AudioDevice.h"
#include "engine/FrameProbe.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif
#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#define TOPPLE_FEED_FROM_CLIP 1
#endif

#include "engine/AudioMix.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/MediaLibs.h"

namespace eng {

namespace {
// SDL_mixer's functions, set when the device opens: only code running on an open device, or
// freeing what it made there, calls them. A table stays valid once had.
const media::MixerLib* g_mixer = nullptr;
const media::MixerLib& mix() { return *g_mixer; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Clips

struct AudioClip::DeviceData {
    Mix_Chunk* chunk = nullptr;
    // The chunk's samples when the clip's own cannot serve (a float device, or a mono clip on a
    // stereo one), made once from the clip.
    std::vector<std::int16_t> s16;
    std::vector<float> f32;
    // On a float device the chunk may instead read a mapping that is never written (every page
    // of it is the system's one zero page, so it holds no memory); a channel effect then puts
    // the clip's own 16-bit samples, in float, in place of what the mixer read (see Feed).
    void* silence = nullptr;
    std::size_t silenceBytes = 0;
    ~DeviceData() {
        // Mix_FreeChunk halts every channel still playing the chunk first (its feed ends there).
        if (chunk) mix().FreeChunk(chunk);
#if TOPPLE_FEED_FROM_CLIP
        if (silence) ::munmap(silence, silenceBytes);
#endif
    }
};

AudioClip::AudioClip(std::string name, float seconds, int channels)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1), length_(std::max(0.0f, seconds)) {}

AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int channels)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1), length_(0) {
    setSamples(std::move(samples));
}

namespace {
// Clips of which the device holds a converted copy (main thread only), so that low memory can
// drop the copies of those not sounding; the next play makes them again.
std::unordered_set<const AudioClip*>& clipsOnDevice() {
    static std::unordered_set<const AudioClip*> s;
    return s;
}
}  // namespace

AudioClip::~AudioClip() { clipsOnDevice().erase(this); }

const std::vector<std::int16_t>& AudioClip::samples() const {
    static const std::vector<std::int16_t> none;
    return ready() ? samples_ : none;
}

std::size_t AudioClip::frames() const {
    if (!ready()) return 0;
    return (file_ ? file_->count : samples_.size()) / std::size_t(channels_);
}

void AudioClip::setSamples(std::vector<std::int16_t> samples) {
    if (ready()) {
        log("AudioClip: samples of " + name_ + " were already set");
        return;
    }
    if (samples.size() % std::size_t(channels_) != 0) samples.push_back(0);
    samples_ = std::move(samples);
    length_.store(float(double(samples_.size() / std::size_t(channels_)) / audioSampleRate),
                  std::memory_order_release);
    ready_.store(true, std::memory_order_release);
}

void AudioClip::setSamplesFromFile(std::shared_ptr<const SampleFile> file) {
    if (ready()) {
        log("AudioClip: samples of " + name_ + " were already set");
        return;
    }
    if (!file || file->count % std::size_t(channels_) != 0) {
        log("AudioClip: the file of " + name_ + " does not hold whole frames");
        return;
    }
    file_ = std::move(file);
    length_.store(float(double(file_->count / std::size_t(channels_)) / audioSampleRate), std::memory_order_release);
    ready_.store(true, std::memory_order_release);
}

bool AudioClip::loadSamplesFromFile() const {
    if (!file_) return !samples_.empty();
    std::vector<std::int16_t> s(file_->count);
    if (!file_->read(0, s.size(), s.data())) {
        log("AudioClip: cannot read the samples of " + name_);
        return false;
    }
    samples_ = std::move(s);
    file_.reset();
    return true;
}

AudioClip::SampleFile::~SampleFile() {
#if TOPPLE_FEED_FROM_CLIP
    if (fd >= 0) ::close(fd);
#endif
}

bool AudioClip::SampleFile::read(std::size_t at, std::size_t n, std::int16_t* out) const {
#if TOPPLE_FEED_FROM_CLIP
    if (fd < 0 || at > count || n > count - at) return false;
    auto* bytes = reinterpret_cast<char*>(out);
    std::size_t want = n * sizeof(std::int16_t), got = 0;
    const auto base = offset + std::int64_t(at * sizeof(std::int16_t));
    while (got < want) {
        const ssize_t r = ::pread(fd, bytes + got, want - got, off_t(base + std::int64_t(got)));
        if (r <= 0) return false;
        got += std::size_t(r);
    }
    return true;
#else
    (void)at, (void)n, (void)out;
    return false;
#endif
}

void AudioClip::setDeviceData(std::unique_ptr<DeviceData> d) const { device_ = std::move(d); }

void AudioClip::releaseSamples() const { std::vector<std::int16_t>().swap(samples_); }

// ---------------------------------------------------------------------------------------------
// The device (process-wide: opened once, kept open across engines)

namespace {

constexpr int kChannels = 32;
constexpr int kMaxChannels = 64;

struct Device {
    bool tried = false;
    bool open = false;
    std::string driver;
    // Null when the device mixes in a format the bus does not take. Never freed: the audio
    // thread may still be mixing while the process exits.
    MixBus* bus = nullptr;
};

Device& device() {
    static Device d;
    return d;
}

#if defined(__linux__) && !defined(__ANDROID__)
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA prints its own errors straight to stderr (a dozen lines when there is no sound card). SDL
// loads the library at run time, so it is looked up the same way: the handler is set on the one
// copy in the process, and nothing happens where there is no ALSA at all.
void quietAlsa() {
#if defined(__linux__) && !defined(__ANDROID__)
    void* lib = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "snd_lib_error_set_handler"))) set(&quietAlsaError);
    // Kept loaded: unloading would leave the handler set on a library SDL is about to load again.
#endif
}

bool openMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(std::string("Audio: no audio driver (") + SDL_GetError() + ")");
        return false;
    }
    // Float, so a sum of channels louder than full scale reaches the mix bus whole.
    if (mix().OpenAudio(audioSampleRate, AUDIO_F32SYS, 2, 1024) != 0) {
        log(std::string("Audio: no audio device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Opens the device once; with no sound card falls back to SDL's dummy driver.
bool ensureDevice() {
    Device& d = device();
    if (d.tried) return d.open;
    d.tried = true;
    // Without the mixer there is no device to open, on any driver: the game plays silently.
    std::string why;
    const media::MixerLib* lib = media::mixerLib(&why);
    if (!lib) {
        notice("No sound library: playing without sound (" + why + ")");
        return false;
    }
    g_mixer = lib;
    quietAlsa();
    d.open = openMixer();
    if (!d.open) {
        const char* cur = SDL_getenv("SDL_AUDIODRIVER");
        if (!cur || std::strcmp(cur, "dummy") != 0) {
            notice("No sound card found: playing without sound");
            log("Audio: falling back to the dummy audio driver");
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
            d.open = openMixer();
        }
    }
    if (d.open) {
        mix().AllocateChannels(kChannels);
        const char* name = SDL_GetCurrentAudioDriver();
        d.driver = name ? name : "";
        int rate = 0, channels = 0;
        Uint16 format = 0;
        if (mix().QuerySpec(&rate, &format, &channels) && format == AUDIO_F32SYS) {
            d.bus = new MixBus(rate, channels);
            mix().SetPostMix(
                [](void* p, Uint8* stream, int len) {
                    auto* bus = static_cast<MixBus*>(p);
                    const std::size_t frameBytes = sizeof(float) * std::size_t(bus->channels());
                    bus->process(reinterpret_cast<float*>(stream), std::size_t(len) / frameBytes);
                },
                d.bus);
        } else {
            log("Audio: the device does not mix in float; the mix is not limited");
        }
    } else {
        log("Audio: playing nothing");
    }
    return d.open;
}

// A WAV image of the clip, so SDL_mixer converts it to whatever format the device took.
Mix_Chunk* makeChunk(const AudioClip& c) {
    const auto& s = c.samples();
    const std::size_t dataBytes = s.size() * 2;
    // SDL reads the image through an int-sized window; a clip too long for it is refused.
    if (dataBytes > std::size_t(INT_MAX) - 44) {
        log("Audio: clip '" + c.name() + "' is too long to play");
        return nullptr;
    }
    std::vector<std::uint8_t> wav(44 + dataBytes);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        wav[at] = std::uint8_t(v);
        wav[at + 1] = std::uint8_t(v >> 8);
    };
    std::memcpy(&wav[0], "RIFF", 4);
    put32(4, std::uint32_t(36 + dataBytes));
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, std::uint16_t(c.channels()));
    put32(24, audioSampleRate);
    put32(28, std::uint32_t(audioSampleRate * c.channels() * 2));
    put16(32, std::uint16_t(c.channels() * 2));
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, std::uint32_t(dataBytes));
    for (std::size_t i = 0; i < s.size(); ++i) put16(44 + 2 * i, std::uint16_t(s[i]));
    Mix_Chunk* chunk = mix().LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    if (!chunk) log("Audio: cannot use clip " + c.name() + " (" + SDL_GetError() + ")");
    return chunk;
}

// When the device plays at our rate, the chunk is the clip's own samples (a 16-bit device) or
// one copy made in the device's form (float, or mono doubled to stereo): no WAV image, and no
// converted copy beside it. SDL turns 16-bit samples into floats as x / 32768, and so does this.
Mix_Chunk* chunkInDeviceForm(const AudioClip& c, AudioClip::DeviceData& d) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (mix().QuerySpec(&freq, &format, &channels) == 0) return nullptr;
    if (freq != audioSampleRate || (channels != 1 && channels != 2) || channels < c.channels()) return nullptr;
    if (format != AUDIO_S16SYS && format != AUDIO_F32SYS) return nullptr;
    const auto& s = c.samples();
    const std::size_t clipSamples = c.sampleFile() ? c.sampleFile()->count : s.size();
    if (clipSamples == 0 || (c.sampleFile() && format != AUDIO_F32SYS)) return nullptr;
    const std::size_t repeat = std::size_t(channels / c.channels());
    const std::size_t count = clipSamples * repeat;
    Uint8* data = nullptr;
    std::size_t bytes = 0;
    if (format == AUDIO_F32SYS) {
#if TOPPLE_FEED_FROM_CLIP
        bytes = count * sizeof(float);
        if (bytes > std::size_t(UINT32_MAX)) return nullptr;
        void* zero = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (zero != MAP_FAILED) {
            d.silence = zero;
            d.silenceBytes = bytes;
            return mix().QuickLoad_RAW(static_cast<Uint8*>(zero), Uint32(bytes));
        }
#endif
        d.f32.resize(count);
        for (std::size_t i = 0; i < s.size(); ++i)
            for (std::size_t k = 0; k < repeat; ++k) d.f32[i * repeat + k] = float(s[i]) * (1.0f / 32768.0f);
        data = reinterpret_cast<Uint8*>(d.f32.data());
        bytes = count * sizeof(float);
    } else if (repeat == 1) {
        data = reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(s.data()));
        bytes = count * sizeof(std::int16_t);
    } else {
        d.s16.resize(count);
        for (std::size_t i = 0; i < s.size(); ++i) d.s16[2 * i] = d.s16[2 * i + 1] = s[i];
        data = reinterpret_cast<Uint8*>(d.s16.data());
        bytes = count * sizeof(std::int16_t);
    }
    if (bytes > std::size_t(UINT32_MAX)) return nullptr;
    return mix().QuickLoad_RAW(data, Uint32(bytes));
}

Mix_Chunk* chunkOf(const AudioClip& c) {
    if (!c.ready()) return nullptr;
    if (!c.deviceData()) {
        auto d = std::make_unique<AudioClip::DeviceData>();
        d->chunk = chunkInDeviceForm(c, *d);
        if (c.sampleFile() && d->chunk && !d->silence) {
            // Only a chunk of silence reads the file as it plays.
            mix().FreeChunk(d->chunk);
            d->chunk = nullptr;
        }
        if (!d->chunk && c.sampleFile()) {
            d = std::make_unique<AudioClip::DeviceData>();
            if (!c.loadSamplesFromFile()) return nullptr;
            d->chunk = chunkInDeviceForm(c, *d);
        }
        if (!d->chunk) {
            d->f32.clear();
            d->s16.clear();
#if TOPPLE_FEED_FROM_CLIP
            if (d->silence) ::munmap(d->silence, d->silenceBytes);
#endif
            d->silence = nullptr;
            d->chunk = makeChunk(c);
        }
        // The device plays a copy of its own (float, doubled, or converted): one copy is enough.
        const bool ownCopy = !d->f32.empty() || !d->s16.empty() || (d->chunk && d->chunk->allocated);
        c.setDeviceData(std::move(d));
        if (ownCopy)
            c.releaseSamples();
        else
            clipsOnDevice().insert(&c);  // its samples stay: the device's copy may go on low memory
    }
    return c.deviceData()->chunk;
}

// What a channel playing a chunk of silence (DeviceData::silence) is fed: the clip's samples
// in the order the mixer reads the chunk, each as float (x / 32768, as SDL converts), a mono clip
// on both sides, back to the start where the chunk loops. The mixer copies the chunk's bytes
// into a buffer of its own, this writes over them, then the mixer mixes them at the channel's
// volume: the same floats as a float chunk of the clip would give, in the same place.
// A clip kept in a file is read a window at a time, on the audio thread (from the system's file
// cache as a rule); what cannot be read plays as silence.
struct Feed {
    const std::int16_t* samples = nullptr;  // in memory; null when read from `file`
    std::shared_ptr<const AudioClip::SampleFile> file;
    std::vector<std::int16_t> window;        // samples [windowAt, windowAt + windowLen) of the file
    std::size_t windowAt = 0, windowLen = 0;
    std::size_t count = 0;   // samples of the clip
    bool doubled = false;    // a mono clip on a stereo device
    std::size_t at = 0;      // next sample of the clip
    bool second = false;     // the second side of a doubled sample is next

    std::int16_t sample(std::size_t i) {
        if (samples) return samples[i];
        if (i - windowAt >= windowLen || i < windowAt) {
            windowAt = i;
            windowLen = std::min(window.size(), count - i);
            if (!file->read(i, windowLen, window.data())) std::fill_n(window.begin(), windowLen, std::int16_t(0));
        }
        return window[i - windowAt];
    }
};

constexpr std::size_t kFeedWindow = 16384;  // samples read from a file at once

void SDLCALL feedSamples(int, void* stream, int len, void* udata) {
    Feed& f = *static_cast<Feed*>(udata);
    float* out = static_cast<float*>(stream);
    const std::size_t n = std::size_t(len) / sizeof(float);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = float(f.sample(f.at)) * (1.0f / 32768.0f);
        if (f.doubled && !f.second) {
            f.second = true;
            continue;
        }
        f.second = false;
        if (++f.at == f.count) f.at = 0;
    }
}

void SDLCALL feedDone(int, void* udata) { delete static_cast<Feed*>(udata); }

// Readies channel `ch` (not playing) for the clip's chunk: clears what an earlier play left on
// it, and gives it the clip's feed when its chunk is silence. False when it cannot be fed.
bool prepareChannel(int ch, const AudioClip& c) {
    mix().UnregisterAllEffects(ch);
    const AudioClip::DeviceData* d = c.deviceData();
    if (!d || !d->silence) return true;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    mix().QuerySpec(&freq, &format, &channels);
    auto* f = new Feed;
    if (c.sampleFile()) {
        f->file = c.sampleFileShared();
        f->count = f->file->count;
        f->window.resize(std::min(kFeedWindow, f->count));
    } else {
        f->samples = c.samples().data();
        f->count = c.samples().size();
    }
    f->doubled = channels == 2 && c.channels() == 1;
    if (f->count == 0 || mix().RegisterEffect(ch, feedSamples, feedDone, f) == 0) {
        delete f;
        log("Audio: cannot play clip " + c.name());
        return false;
    }
    return true;
}

int mixVolume(float v) { return int(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The system

struct AudioSystem::Impl {
    bool headless = true;
    std::vector<Ref<AudioSource>> owner;  // the source a channel is dedicated to, if still alive
    struct Pending {
        Ref<AudioSource> source;
        const AudioClip* clip = nullptr;
        bool oneShot = false;
        float volume = 1;
        float askedAt = 0;
    };
    std::vector<Pending> pending;
    std::vector<int> oneShotChannels;
    bool paused = false;  // the app is in the background: every channel holds

    int freeChannel() {
        int n = mix().AllocateChannels(-1);
        for (int ch = 0; ch < n; ++ch)
            if (!owner[std::size_t(ch)] && !mix().Playing(ch)) return ch;
        if (n >= kMaxChannels) return -1;
        mix().AllocateChannels(n + 8);
        owner.resize(std::size_t(n + 8));
        return n;
    }

    void startOwn(AudioSource& s, const AudioClip& c) {
        Mix_Chunk* chunk = chunkOf(c);
        if (!chunk) return;
        if (s.channel_ < 0 || owner[std::size_t(s.channel_)].get() != &s) {
            s.channel_ = freeChannel();
            if (s.channel_ < 0) {
                log("Audio: no free channel for " + c.name());
                return;
            }
            owner[std::size_t(s.channel_)] = Ref<AudioSource>(&s);
        }
        mix().HaltChannel(s.channel_);
        mix().Volume(s.channel_, mixVolume(s.volume));
        if (!prepareChannel(s.channel_, c)) return;
        mix().PlayChannel(s.channel_, chunk, s.playingLoop_ ? -1 : 0);
        if (paused) mix().Pause(s.channel_);
    }

    void startOneShot(const AudioClip& c, float volume) {
        Mix_Chunk* chunk = chunkOf(c);
        if (!chunk) return;
        int ch = freeChannel();
        if (ch < 0) {
            log("Audio: every channel is busy; " + c.name() + " is skipped");
            return;
        }
        mix().Volume(ch, mixVolume(volume));
        if (!prepareChannel(ch, c)) return;
        if (mix().PlayChannel(ch, chunk, 0) < 0) return;
        oneShotChannels.push_back(ch);
        if (paused) mix().Pause(ch);
    }
};

AudioSystem::AudioSystem(bool headless, bool keepRecord) : impl_(std::make_unique<Impl>()), recording_(keepRecord) {
    impl_->headless = headless || !ensureDevice();
    if (!impl_->headless) {
        mix().HaltChannel(-1);
        impl_->owner.assign(std::size_t(mix().AllocateChannels(-1)), {});
    }
}

AudioSystem::~AudioSystem() {
    if (!impl_->headless && device().open) mix().HaltChannel(-1);
}

const MixBus* AudioSystem::mixBus() const { return impl_->headless ? nullptr : device().bus; }

std::string AudioSystem::mixReport() const {
    const MixBus* bus = mixBus();
    if (!bus || bus->frames() == 0) return {};
    const double ms = 1000.0 * double(bus->limitedFrames()) / double(bus->sampleRate());
    const double seconds = double(bus->frames()) / double(bus->sampleRate());
    return "Audio: the limiter held " + formatFixed(ms, 0) + " ms of " + formatFixed(seconds, 1) +
           " s of mix down; loudest sample " + formatFixed(bus->peak(), 3) + " of full scale, " +
           formatInt((long long)bus->clippedSamples()) + " samples clipped";
}

bool AudioSystem::headless() const { return impl_->headless; }

void AudioSystem::setPaused(bool paused) {
    if (impl_->paused == paused) return;
    impl_->paused = paused;
    if (impl_->headless) return;
    if (paused)
        mix().Pause(-1);
    else
        mix().Resume(-1);
}

bool AudioSystem::paused() const { return impl_->paused; }

int AudioSystem::releaseSilentClips() {
    if (impl_->headless) return 0;
    std::unordered_set<const Mix_Chunk*> sounding;  // paused channels count: they go on later
    for (int ch = 0, n = mix().AllocateChannels(-1); ch < n; ++ch)
        if (mix().Playing(ch)) sounding.insert(mix().GetChunk(ch));
    int released = 0;
    for (auto it = clipsOnDevice().begin(); it != clipsOnDevice().end();) {
        const AudioClip* c = *it;
        if (c->deviceData() && sounding.count(c->deviceData()->chunk)) {
            ++it;
            continue;
        }
        c->setDeviceData(nullptr);
        it = clipsOnDevice().erase(it);
        ++released;
    }
    return released;
}

void AudioSystem::appEvent(AppEvent e) {
    if (e == AppEvent::WillEnterBackground) setPaused(true);
    if (e == AppEvent::DidEnterForeground) setPaused(false);
    if (e == AppEvent::LowMemory) releaseSilentClips();
}

std::string AudioSystem::driver() const { return impl_->headless ? std::string() : device().driver; }

std::vector<AudioEvent> AudioSystem::eventsSince(std::size_t& cursor) const {
    std::vector<AudioEvent> out;
    const std::size_t end = firstEvent_ + events_.size();
    if (cursor > end) cursor = end;
    if (cursor < firstEvent_) cursor = firstEvent_;
    out.assign(events_.begin() + std::ptrdiff_t(cursor - firstEvent_), events_.end());
    cursor = end;
    return out;
}

int AudioSystem::activeOneShots() const {
    if (impl_->headless) return 0;
    int n = 0;
    for (int ch : impl_->oneShotChannels)
        if (mix().Playing(ch)) ++n;
    return n;
}

void AudioSystem::record(const AudioClip& c, const char* kind, const AudioSource& s, const char* event) {
    if (!recording_) return;
    events_.push_back({Time::frameCount(), c.name(), kind, s.gameObject().name(), event});
    if (events_.size() > maxRecordedEvents) {
        events_.pop_front();
        ++firstEvent_;
    }
}

void AudioSystem::play(AudioSource& s) {
    if (!s.clip) return;
    stop(s, false);
    s.playing_ = s.clip;
    s.playingLoop_ = s.loop;
    s.startedAt_ = Time::realtime();
    record(*s.clip, "music", s, "play");
    if (impl_->headless) return;
    if (s.clip->ready())
        impl_->startOwn(s, *s.clip);
    else
        impl_->pending.push_back({Ref<AudioSource>(&s), s.clip, false, s.volume, s.startedAt_});
}

void AudioSystem::stop(AudioSource& s, bool recordIt) {
    if (!s.playing_) return;
    if (recordIt && isPlaying(s)) record(*s.playing_, "music", s, "stop");
    s.playing_ = nullptr;
    if (!impl_->headless && s.channel_ >= 0) mix().HaltChannel(s.channel_);
}

bool AudioSystem::isPlaying(const AudioSource& s) const {
    if (!s.playing_) return false;
    if (impl_->headless || !s.playing_->ready())
        return s.playingLoop_ || Time::realtime() - s.startedAt_ < s.playing_->length();
    return s.channel_ >= 0 && mix().Playing(s.channel_) != 0;
}

void AudioSystem::playOneShot(AudioSource& s, const AudioClip& c, float volume) {
    record(c, "oneshot", s, "play");
    if (impl_->headless) return;
    if (c.ready())
        impl_->startOneShot(c, volume);
    else
        impl_->pending.push_back({Ref<AudioSource>(&s), &c, true, volume, Time::realtime()});
}

void AudioSystem::lateUpdate() {
    if (impl_->headless) return;
    auto& I = *impl_;
    std::erase_if(I.oneShotChannels, [](int ch) { return !mix().Playing(ch); });
    if (!I.pending.empty()) {
        const float now = Time::realtime();
        std::vector<Impl::Pending> keep;
        for (auto& p : I.pending) {
            AudioSource* s = p.source.get();
            if (p.oneShot) {
                if (now - p.askedAt > lateOneShotWindow) continue;
                if (!p.clip->ready()) {
                    keep.push_back(p);
                    continue;
                }
                I.startOneShot(*p.clip, p.volume);
            } else {
                // Only the latest play() of a source still playing counts.
                if (!s || s->playing_ != p.clip || s->startedAt_ != p.askedAt) continue;
                if (!p.clip->ready()) {
                    keep.push_back(p);
                    continue;
                }
                I.startOwn(*s, *p.clip);
            }
        }
        I.pending = std::move(keep);
    }
    // Source volumes follow their field while the clip plays.
    for (std::size_t ch = 0; ch < I.owner.size(); ++ch)
        if (AudioSource* s = I.owner[ch].get()) mix().Volume(int(ch), mixVolume(s->volume));
}

// ---------------------------------------------------------------------------------------------
// Sources

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    if (AudioSystem* a = audioIfAny()) a->stop(*this, false);
}

void AudioSource::play() {
    if (!clip) return;
    probe::Scope at(probe::Sound);
    audio().play(*this);
}

void AudioSource::stop() {
    if (AudioSystem* a = audioIfAny()) a->stop(*this, true);
}

bool AudioSource::isPlaying() const {
    AudioSystem* a = audioIfAny();
    return a && a->isPlaying(*this);
}

void AudioSource::playOneShot(const AudioClip* c, float volumeScale) {
    if (!c) return;
    probe::Scope at(probe::Sound);
    audio().playOneShot(*this, *c, volume * volumeScale);
}

void AudioSource::onDisable() {
    if (AudioSystem* a = audioIfAny()) a->stop(*this, false);
}

void AudioSource::onDestroy() { onDisable(); }

// ---------------------------------------------------------------------------------------------
// The current engine's system

namespace {

bool g_headless = true;
bool g_keepRecord = true;

std::unique_ptr<AudioSystem>& ownedSystem() {
    static std::unique_ptr<AudioSystem> a;
    return a;
}

bool registered(AudioSystem* a) {
    if (!a || !Engine::exists()) return false;
    const auto& s = Engine::get().systems();
    return std::find(s.begin(), s.end(), static_cast<System*>(a)) != s.end();
}

}  // namespace

void useHeadlessAudio(bool headless) { g_headless = headless; }
void keepAudioRecord(bool keep) { g_keepRecord = keep; }

AudioSystem& audio() {
    auto& a = ownedSystem();
    if (!registered(a.get())) {
        a.reset();  // one left from an earlier engine
        a = std::make_unique<AudioSystem>(g_headless, g_keepRecord);
        Engine::get().addSystem(a.get());
    }
    return *a;
}

AudioSystem* audioIfAny() {
    auto& a = ownedSystem();
    return registered(a.get()) ? a.get() : nullptr;
}

const std::deque<AudioEvent>& audioLog() {
    static const std::deque<AudioEvent> none;
    AudioSystem* a = audioIfAny();
    return a ? a->events() : none;
}

void closeAudioDevice() {
    ownedSystem().reset();  // it plays on the device
    Device& d = device();
    if (d.open) {
        for (const AudioClip* c : clipsOnDevice()) c->setDeviceData(nullptr);
        clipsOnDevice().clear();
        mix().HaltChannel(-1);
        mix().SetPostMix(nullptr, nullptr);
        mix().CloseAudio();  // its mixing thread ends here, so the bus can go
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        delete d.bus;
    }
    d = Device{};
}

}  // namespace eng
