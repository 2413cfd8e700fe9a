/*
 * Synthesises sounds as float sample buffers and turns them into 16-bit clips. A tone is computed
 * frame by frame: an oscillator or noise source passes through a filter and is then scaled by an
 * envelope, while note lists render one tone per note and mix it into the caller's buffer. The
 * effects then rework a buffer in place, and filter, echo and reverb share one driver that lets
 * the end of a looping buffer ring into its start. Oscillator, noise, filter and delay states live
 * only for one call, so the buffer is all that passes between steps.
 */
#include "engine/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace eng::synth {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr float kRate = float(audioSampleRate);

// Rounds to the nearest frame; zero, negative and NaN lengths all give 0 frames.
std::size_t framesOf(float seconds) {
    return seconds > 0 ? std::size_t(std::llround(double(seconds) * audioSampleRate)) : 0;
}

// Exponential fall from 1 to exactly 0 over u in 0..1.
float fall(float u) {
    if (u >= 1) return 0;
    if (u <= 0) return 1;
    // Subtracting e^-5 makes the curve land on 0 instead of stopping at about 0.0067, which could
    // click; at u = 0.5 it gives about 0.076.
    static const float e5 = std::exp(-5.0f);
    return (std::exp(-5.0f * u) - e5) / (1.0f - e5);
}

// A sweep without a time of its own lasts the whole gate. The exponential curve needs both ends
// above zero, so other values fall back to a straight line. Halfway from 200 to 800 the
// exponential curve gives 400, the linear one 500.
float sweepAt(const Sweep& s, float t, float gate) {
    const float span = s.time > 0 ? s.time : gate;
    const float u = span > 0 ? std::clamp(t / span, 0.0f, 1.0f) : 1.0f;
    if (s.curve == Curve::Linear || s.from <= 0 || s.to <= 0) return s.from + (s.to - s.from) * u;
    return s.from * std::pow(s.to / s.from, u);
}

// Level at time t: a linear rise, a fall to the sustain level, then the release from the gate on.
// The release starts from the level reached at the gate, so a note let go early does not jump:
// with an attack of 0.1 and a gate of 0.05 it falls from 0.5.
float envelopeAt(const Envelope& e, float t, float gate) {
    auto held = [&](float tt) {
        if (e.attack > 0 && tt < e.attack) return tt / e.attack;
        const float d = tt - std::max(0.0f, e.attack);
        const float u = e.decay > 0 ? d / e.decay : 1.0f;
        return e.sustain + (1.0f - e.sustain) * fall(u);
    };
    if (t < gate) return held(t);
    const float atGate = held(gate);
    if (e.release <= 0) return 0;
    return atGate * fall((t - gate) / e.release);
}

// Band-limited step correction for square and saw (polyBLEP).
double blep(double t, double dt) {
    // t is the phase in cycles, 0 up to 1, and dt its step per frame. The correction runs from 0
    // to 1 just before the wrap and from -1 to 0 just after it, which rounds off a jump of height
    // 2. With dt = 0 neither branch is taken, so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Noise {
    std::uint32_t state;
    float b0 = 0, b1 = 0, b2 = 0, brown = 0;
    // A xorshift state of 0 would stay 0 for good, so seed 0 gets a fixed start. The multiplier is
    // odd, so no other seed can become 0 modulo 2^32.
    explicit Noise(std::uint32_t seed) : state(seed ? seed * 2654435761u : 0x9e3779b9u) {}
    float white() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(double(state) / 2147483647.5 - 1.0);
    }
    // Adds three leaky averages of the same white sample, with long, medium and short memories, so
    // that low frequencies weigh more. White noise is drawn once per call.
    float pink() {
        const float w = white();
        b0 = 0.99765f * b0 + w * 0.0990460f;
        b1 = 0.96300f * b1 + w * 0.2965164f;
        b2 = 0.57000f * b2 + w * 1.0526913f;
        return (b0 + b1 + b2 + w * 0.1848f) * 0.22f;
    }
    float brownian() {
        // A random walk with a small leak: the factor 0.998 pulls it back toward zero and bounds
        // its drift. The scaled walk can still pass 1, hence the clamp.
        brown = (brown + 0.02f * white()) * 0.998f;
        return std::clamp(brown * 3.5f, -1.0f, 1.0f);
    }
};

// Filter state for one channel; coefficients follow the cutoff.
struct FilterState {
    FilterType type = FilterType::None;
    float q = 0.707f;
    // Second-order coefficients, already divided by a0; the defaults pass the input through
    // unchanged.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The last two inputs and outputs. They survive a change of cutoff, so a sweep does not
    // restart the filter.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double onePole = 0, z = 0;

    // Needs type and q set first. The cutoff is held between 10 Hz and 0.45 of the sample rate,
    // below the half where the formulas break down.
    void setCutoff(float hz) {
        hz = std::clamp(hz, 10.0f, kRate * 0.45f);
        if (type == FilterType::LowPass1 || type == FilterType::HighPass1) {
            onePole = 1.0 - std::exp(-kTau * hz / kRate);
            return;
        }
        const double w = kTau * hz / kRate;
        // The floor on q keeps this from dividing by zero.
        const double alpha = std::sin(w) / (2.0 * std::max(0.05f, q));
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        switch (type) {
            case FilterType::LowPass:
                b0 = (1 - c) / 2;
                b1 = 1 - c;
                b2 = (1 - c) / 2;
                break;
            case FilterType::HighPass:
                b0 = (1 + c) / 2;
                b1 = -(1 + c);
                b2 = (1 + c) / 2;
                break;
            case FilterType::BandPass:
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
            default:
                return;
        }
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }

    float step(float x) {
        switch (type) {
            case FilterType::None:
                return x;
            case FilterType::LowPass1:
                z += onePole * (x - z);
                return float(z);
            case FilterType::HighPass1:
                z += onePole * (x - z);
                // The high pass is what the one-pole low pass leaves over.
                return float(x - z);
            default: {
                const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return float(y);
            }
        }
    }
};

// Runs `process` over one channel; a looping buffer is run twice so the state at its start is
// the state its end leaves (the second pass is kept).
template <class F>
void periodic(Buffer& b, int channel, F&& process) {
    auto& d = b.data();
    const std::size_t n = b.frames(), ch = std::size_t(b.channels());
    if (n == 0) return;
    std::vector<float> dry(n);
    for (std::size_t i = 0; i < n; ++i) dry[i] = d[i * ch + std::size_t(channel)];
    const int passes = b.loops() ? 2 : 1;
    for (int p = 0; p < passes; ++p)
        for (std::size_t i = 0; i < n; ++i) {
            // Called once per frame in order, so 2n times for a looping buffer, with no sign of
            // where the second pass begins. A callback that depends on the position has to wrap
            // its own count, as applyFilter does.
            const float y = process(dry[i]);
            if (p == passes - 1) d[i * ch + std::size_t(channel)] = y;
        }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Buffer::Buffer(float seconds, int channels, bool loop)
    : channels_(channels == 2 ? 2 : 1), frames_(framesOf(seconds)), loop_(loop) {
    // Silent samples, interleaved by frame. Any channel count but 2 has been taken as 1.
    data_.assign(frames_ * std::size_t(channels_), 0.0f);
}

// Adds src on top of what is already there. Pan acts only when a mono source goes into a stereo
// buffer; a stereo source keeps its own balance, and a mono target takes the average of both
// sides.
void Buffer::mix(const Buffer& src, float atSeconds, float gain, float pan) {
    if (frames_ == 0 || src.frames_ == 0) return;
    const long long start = std::llround(double(atSeconds) * audioSampleRate);
    const float p = std::clamp(pan, -1.0f, 1.0f);
    // Pan -1 to 1 becomes an angle from 0 to a quarter turn, for equal power. The factor √2 leaves
    // the centre at plain gain on both sides, while hard left gives about 1.41 and 0.
    const float angle = (p + 1.0f) * float(std::numbers::pi) / 4.0f;
    const float gl = gain * std::cos(angle) * float(std::numbers::sqrt2);
    const float gr = gain * std::sin(angle) * float(std::numbers::sqrt2);
    const long long n = (long long)frames_;
    for (std::size_t i = 0; i < src.frames_; ++i) {
        long long at = start + (long long)i;
        if (loop_) {
            // The remainder keeps the sign of a negative start, so n is added back: with n = 100,
            // -30 lands on frame 70. A source longer than the loop overlaps itself.
            at %= n;
            if (at < 0) at += n;
        } else if (at < 0) {
            continue;
        } else if (at >= n) {
            break;
        }
        float* out = &data_[std::size_t(at) * std::size_t(channels_)];
        if (channels_ == 1) {
            out[0] += gain * (src.channels_ == 1 ? src.at(i) : 0.5f * (src.at(i, 0) + src.at(i, 1)));
        } else if (src.channels_ == 1) {
            out[0] += gl * src.at(i);
            out[1] += gr * src.at(i);
        } else {
            out[0] += gain * src.at(i, 0);
            out[1] += gain * src.at(i, 1);
        }
    }
}

float Buffer::peak() const {
    float p = 0;
    for (float v : data_) p = std::max(p, std::fabs(v));
    return p;
}

float midiToHz(float m) { return 440.0f * std::pow(2.0f, (m - 69.0f) / 12.0f); }

Buffer render(const Tone& t) {
    Buffer out(t.totalLength(), 1);
    auto& d = out.data();
    Noise noise(t.seed);
    FilterState f;
    f.type = t.filter.type;
    f.q = t.filter.q;
    const float gate = std::max(0.0f, t.duration);
    // Pitch and envelope run at a control rate and are interpolated in between.
    constexpr std::size_t kBlock = 16;
    // Pitch and level at frame i. Vibrato depth is in semitones, so a depth of 12 swings an octave
    // either way.
    auto control = [&](std::size_t i, float& hz, float& env) {
        const float time = float(double(i) / audioSampleRate);
        hz = sweepAt(t.pitch, time, gate);
        if (t.vibratoDepth != 0 && t.vibratoRate > 0)
            hz *= std::pow(2.0f, t.vibratoDepth / 12.0f * float(std::sin(kTau * t.vibratoRate * time)));
        env = envelopeAt(t.env, time, gate) * t.gain;
    };
    float hz0 = 0, env0 = 0, hz1 = 0, env1 = 0;
    // Primes the end point that the first block takes over as its start. Each later block starts
    // where the last one ended, so pitch and level have no steps between blocks.
    control(0, hz1, env1);
    double phase = 0;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        const std::size_t inBlock = i % kBlock;
        if (inBlock == 0) {
            hz0 = hz1;
            env0 = env1;
            control(i + kBlock, hz1, env1);
            if (f.type != FilterType::None)
                f.setCutoff(sweepAt(t.filter.cutoff, float(double(i) / audioSampleRate), gate));
        }
        const float u = float(inBlock) / float(kBlock);
        const float hz = hz0 + (hz1 - hz0) * u;
        const float level = env0 + (env1 - env0) * u;
        // At most half a cycle per frame, so the phase stays below 1.5 before wrapping and one
        // subtraction is enough.
        const double dt = std::clamp(double(hz) / audioSampleRate, 0.0, 0.5);
        float s = 0;
        switch (t.wave) {
            case Wave::Sine:
                s = float(std::sin(kTau * phase));
                break;
            case Wave::Triangle:
                s = float(4.0 * std::fabs(phase - 0.5) - 1.0);
                break;
            case Wave::Square: {
                const double duty = std::clamp(double(t.duty), 0.05, 0.95);
                double v = phase < duty ? 1.0 : -1.0;
                v += blep(phase, dt);
                // Moves the falling edge to the wrap point, where blep expects a jump: with a duty
                // of 0.25, phase 0.25 becomes 1 and wraps to 0.
                double shifted = phase + (1.0 - duty);
                if (shifted >= 1.0) shifted -= 1.0;
                v -= blep(shifted, dt);
                // Centred (a narrow pulse has a mean of 2·duty − 1) and scaled back to ±1.
                s = float((v - (2.0 * duty - 1.0)) / (1.0 + std::fabs(2.0 * duty - 1.0)));
                break;
            }
            case Wave::Saw:
                s = float(2.0 * phase - 1.0 - blep(phase, dt));
                break;
            case Wave::WhiteNoise:
                s = noise.white();
                break;
            case Wave::PinkNoise:
                s = noise.pink();
                break;
            case Wave::BrownNoise:
                s = noise.brownian();
                break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        // The envelope comes after the filter, so it silences the filter's ringing too.
        d[i] = f.step(s) * level;
    }
    return out;
}

void playNotes(Buffer& dst, const Tone& instrument, std::span<const Note> notes, float gain, float pan) {
    const float base = instrument.pitch.from > 0 ? instrument.pitch.from : 440.0f;
    std::uint32_t k = 0;
    for (const Note& n : notes) {
        Tone t = instrument;
        // Both ends of the sweep are scaled alike, which keeps its interval: an instrument falling
        // from 220 to 110 Hz played at note 69 falls from 440 to 220.
        const float ratio = midiToHz(n.midi) / base;
        t.pitch.from *= ratio;
        t.pitch.to *= ratio;
        t.duration = n.duration;
        t.gain *= n.velocity;
        // A different seed per note, so repeated noise notes do not sound identical.
        t.seed = instrument.seed + 7919u * ++k;
        dst.mix(render(t), n.start, gain, pan);
    }
}

void applyFilter(Buffer& b, const Filter& f) {
    if (f.type == FilterType::None) return;
    const float len = b.length();
    for (int c = 0; c < b.channels(); ++c) {
        FilterState s;
        s.type = f.type;
        s.q = f.q;
        std::size_t i = 0;
        periodic(b, c, [&](float x) {
            // The count runs on through both passes; wrapping it restarts the cutoff sweep for the
            // second one.
            const std::size_t frame = i++ % std::max<std::size_t>(1, b.frames());
            if (frame % 32 == 0) s.setCutoff(sweepAt(f.cutoff, float(double(frame) / audioSampleRate), len));
            return s.step(x);
        });
    }
}

void echo(Buffer& b, float delay, float feedback, float mix) {
    // At least one frame, so that the line has a slot to read and the index can wrap.
    const std::size_t d = std::max<std::size_t>(1, framesOf(delay));
    feedback = std::clamp(feedback, 0.0f, 0.95f);
    for (int c = 0; c < b.channels(); ++c) {
        std::vector<float> line(d, 0.0f);
        std::size_t at = 0;
        periodic(b, c, [&](float x) {
            // Reads the slot written d frames ago before overwriting it. With feedback 0.5 and mix
            // 1, a single click returns at full, half and quarter level after d, 2d and 3d frames.
            // The buffer is not lengthened, so without a loop later repeats are cut off.
            const float wet = line[at];
            line[at] = x + wet * feedback;
            at = (at + 1) % d;
            return x + wet * mix;
        });
    }
}

void reverb(Buffer& b, float size, float mix) {
    size = std::clamp(size, 0.0f, 1.0f);
    static constexpr std::array<int, 4> combs{1116, 1188, 1277, 1356};
    static constexpr std::array<int, 2> allpasses{556, 441};
    const float fb = 0.70f + 0.14f * size;
    const float damp = 0.3f;
    for (int c = 0; c < b.channels(); ++c) {
        // The second channel gets slightly longer delays, so the two sides differ even for equal
        // input.
        const int spread = c * 23;
        struct Comb {
            std::vector<float> line;
            std::size_t at = 0;
            float low = 0;
        };
        std::array<Comb, 4> cs;
        // Four delay loops side by side, of unequal lengths so that their echoes seldom coincide.
        // Size 0 halves the lengths, so 1116 becomes 558, and size 1 keeps them in full.
        for (std::size_t k = 0; k < 4; ++k)
            cs[k].line.assign(std::size_t(float(combs[k] + spread) * (0.5f + 0.5f * size)), 0.0f);
        std::array<std::vector<float>, 2> ap;
        std::array<std::size_t, 2> apAt{0, 0};
        for (std::size_t k = 0; k < 2; ++k) ap[k].assign(std::size_t(allpasses[k] + spread), 0.0f);
        periodic(b, c, [&](float x) {
            float wet = 0;
            for (auto& cb : cs) {
                const float y = cb.line[cb.at];
                // A low pass inside the loop, so high frequencies die away faster with each round.
                cb.low = y * (1 - damp) + cb.low * damp;
                cb.line[cb.at] = x * 0.015f + cb.low * fb;
                cb.at = (cb.at + 1) % cb.line.size();
                wet += y;
            }
            // Two short delays in series blur the summed echoes into a denser tail.
            for (std::size_t k = 0; k < 2; ++k) {
                const float buf = ap[k][apAt[k]];
                const float y = -wet + buf;
                ap[k][apAt[k]] = wet + buf * 0.5f;
                apAt[k] = (apAt[k] + 1) % ap[k].size();
                wet = y;
            }
            return x + wet * mix * 3.0f;
        });
    }
}

void removeDc(Buffer& b) {
    const std::size_t n = b.frames(), ch = std::size_t(b.channels());
    if (n == 0) return;
    for (std::size_t c = 0; c < ch; ++c) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += b.data()[i * ch + c];
        // Each channel has its own mean. Subtracting it also shifts silent frames, so ends already
        // faded to zero would move off it.
        const float mean = float(sum / double(n));
        for (std::size_t i = 0; i < n; ++i) b.data()[i * ch + c] -= mean;
    }
}

void fade(Buffer& b, float in, float out) {
    const std::size_t n = b.frames(), ch = std::size_t(b.channels());
    const std::size_t fi = std::min(n, framesOf(in)), fo = std::min(n, framesOf(out));
    // With four frames the gains are 0, 0.25, 0.5 and 0.75, and the next frame is untouched; the
    // fade-out mirrors this and ends on 0. Where the two overlap, both gains apply.
    for (std::size_t i = 0; i < fi; ++i)
        for (std::size_t c = 0; c < ch; ++c) b.data()[i * ch + c] *= float(i) / float(fi);
    for (std::size_t i = 0; i < fo; ++i)
        for (std::size_t c = 0; c < ch; ++c) b.data()[(n - 1 - i) * ch + c] *= float(i) / float(fo);
}

void softClip(Buffer& b, float drive) {
    drive = std::max(1.0f, drive);
    // Dividing by drive keeps quiet samples near their level and bounds loud ones by 1/drive: at
    // drive 2, 0.1 stays about 0.099 while 1 becomes about 0.48.
    for (float& v : b.data()) v = std::tanh(drive * v) / drive;
}

void normalise(Buffer& b, float peak) {
    const float p = b.peak();
    // A silent buffer is left alone, since the gain would be a division by zero or would blow up
    // residue.
    if (p <= 1e-9f) return;
    const float g = peak / p;
    for (float& v : b.data()) v *= g;
}

std::vector<std::int16_t> toPcm(const Buffer& b) {
    std::vector<std::int16_t> out(b.data().size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        float v = b.data()[i];
        if (!(v == v)) v = 0;  // NaN never reaches a speaker
        // Clamping before scaling keeps the value within 16 bits: 1.5 gives 32767 and -1 gives
        // -32767.
        out[i] = std::int16_t(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

// Hands on the name, the interleaved samples and the channel count; the buffer's loop flag is not
// passed.
std::unique_ptr<AudioClip> makeClip(std::string name, const Buffer& b) {
    return std::make_unique<AudioClip>(std::move(name), toPcm(b), b.channels());
}

}  // namespace eng::synth
