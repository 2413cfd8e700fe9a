#pragma once
// A small synthesiser that turns recipes into clips: tones (oscillator, pitch sweep, envelope,
// filter), buffers that layers and melodies are mixed into, and finishing effects (echo,
// reverb, soft clipping, normalisation).
//
// Everything is deterministic: noise comes from each tone's own seed, never from a shared
// generator, so the same recipe gives the same samples on any thread and in any order.
// A looping buffer wraps whatever is written past its end back to its start (note tails,
// echoes and reverb included), which makes a music loop seamless.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace eng::synth {

enum class Wave { Sine, Triangle, Square, Saw, WhiteNoise, PinkNoise, BrownNoise };
enum class Curve { Linear, Exponential };

/// A value moving from `from` to `to` over a tone's gate (pitch in Hz, filter cutoff in Hz).
struct Sweep {
    float from = 440.0f;
    float to = 440.0f;
    Curve curve = Curve::Exponential;
    /// Seconds the move takes; 0 = the whole gate.
    float time = 0.0f;
};

/// Attack, decay to sustain, release after the gate. Decay and release are exponential and
/// reach silence exactly at their end.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.2f;
    float sustain = 0.0f;
    float release = 0.05f;
};

enum class FilterType { None, LowPass1, HighPass1, LowPass, HighPass, BandPass };

/// One-pole (…1) or biquad filter; the cutoff may sweep. High-passing a square or saw rings past
/// its level at the edges: finish a clip with normalise or softClip.
struct Filter {
    FilterType type = FilterType::None;
    Sweep cutoff{1000.0f, 1000.0f};
    /// Resonance of the biquads (0.707 = flat).
    float q = 0.707f;
};

/// One voice: an oscillator through an envelope and a filter.
struct Tone {
    Wave wave = Wave::Sine;
    /// Duty cycle of the square wave (0.05..0.95); the wave is kept free of offset.
    float duty = 0.5f;
    Sweep pitch;
    /// Gate length in seconds (the release follows it).
    float duration = 0.2f;
    Envelope env;
    Filter filter;
    float gain = 0.5f;
    /// Vibrato rate (Hz) and depth (semitones).
    float vibratoRate = 0.0f;
    float vibratoDepth = 0.0f;
    /// Seed of the noise generator.
    std::uint32_t seed = 1;

    /// Gate plus release.
    float totalLength() const { return duration + env.release; }
};

/// Float samples in −1..1, mono or interleaved stereo, at audioSampleRate.
class Buffer {
public:
    Buffer() = default;
    /// Silence of `seconds`; `loop`: writes past the end wrap to the start.
    Buffer(float seconds, int channels = 1, bool loop = false);

    int channels() const { return channels_; }
    std::size_t frames() const { return frames_; }
    float length() const { return float(double(frames_) / audioSampleRate); }
    bool loops() const { return loop_; }
    std::vector<float>& data() { return data_; }
    const std::vector<float>& data() const { return data_; }
    /// Sample of `channel` at frame `i`.
    float at(std::size_t i, int channel = 0) const {
        return data_[i * std::size_t(channels_) + std::size_t(channel)];
    }

    /// Mixes `src` (mono or stereo) in at `atSeconds` with `gain` and `pan` (−1 left … 1 right,
    /// equal power, mono sources only); past the end it wraps when looping, else it is cut.
    void mix(const Buffer& src, float atSeconds, float gain = 1.0f, float pan = 0.0f);
    /// Largest absolute sample.
    float peak() const;

private:
    int channels_ = 1;
    std::size_t frames_ = 0;
    bool loop_ = false;
    std::vector<float> data_;
};

/// Frequency of MIDI note `m` (69 = A4 = 440 Hz).
float midiToHz(float m);

/// Renders one tone, mono, of its total length.
Buffer render(const Tone& t);

/// One note of a melody: MIDI pitch, start and gate in seconds, velocity 0..1.
struct Note {
    float midi = 69.0f;
    float start = 0.0f;
    float duration = 0.25f;
    float velocity = 1.0f;
};

/// Renders every note with `instrument` (its pitch sweep is scaled to each note; its gate
/// becomes the note's) and mixes them into `dst`. Each note's noise seed differs.
void playNotes(Buffer& dst, const Tone& instrument, std::span<const Note> notes, float gain = 1.0f,
               float pan = 0.0f);

/// Filters `b` in place (one channel at a time).
void applyFilter(Buffer& b, const Filter& f);
/// Feedback echo: repeats after `delay` s, each `feedback` times quieter, mixed at `mix`.
void echo(Buffer& b, float delay, float feedback, float mix);
/// A small room: combs and all-passes of `size` (0..1), wet part mixed at `mix`.
void reverb(Buffer& b, float size, float mix);
/// Removes any constant offset.
void removeDc(Buffer& b);
/// Linear fade over the first `in` and last `out` seconds.
void fade(Buffer& b, float in, float out);
/// tanh-shaped soft clipping with `drive` ≥ 1, level kept at small amplitudes.
void softClip(Buffer& b, float drive = 1.0f);
/// Scales so the peak becomes `peak` (silence stays silent).
void normalise(Buffer& b, float peak = 0.9f);

/// 16-bit samples of `b` (clamped to −1..1, rounded).
std::vector<std::int16_t> toPcm(const Buffer& b);
/// A ready clip made of `b`.
std::unique_ptr<AudioClip> makeClip(std::string name, const Buffer& b);

}  // namespace eng::synth
