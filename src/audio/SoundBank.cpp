// Recipes of the game's effects and music, and the background thread that makes them.
//
// Every recipe renders into a buffer of its declared length, so a clip's length is known
// before its samples exist. Music renders into looping buffers: note tails and the room wrap to
// the start, which makes each track loop without a seam.
//
// Sections: Building blocks · Effects · Music · The bank

#include "audio/SoundBank.h"

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "engine/ClipCache.h"
#include "engine/Memory.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Synth.h"
#include "engine/Threads.h"

using namespace eng::synth;

namespace {

// ---------------------------------------------------------------------------------------------
// Building blocks

Tone tone(Wave w, float from, float to, float dur, Envelope env, float gain) {
    Tone t;
    t.wave = w;
    t.pitch = {from, to, Curve::Exponential, 0};
    t.duration = dur;
    t.env = env;
    t.gain = gain;
    return t;
}

Tone filtered(Tone t, FilterType type, float from, float to, float q = 0.707f) {
    t.filter = {type, {from, to, Curve::Exponential, 0}, q};
    return t;
}

// A glassy strike: inharmonic partials, the higher ones dying sooner.
void glass(Buffer& b, float at, float base, float gain, float decay, std::uint32_t seed) {
    static constexpr std::array<float, 5> ratio{1.0f, 2.32f, 3.87f, 5.41f, 7.1f};
    static constexpr std::array<float, 5> level{1.0f, 0.55f, 0.35f, 0.2f, 0.1f};
    for (std::size_t k = 0; k < ratio.size(); ++k) {
        const float f = base * ratio[k];
        const float d = decay / (1.0f + 0.6f * float(k));
        b.mix(render(tone(Wave::Sine, f, f * 0.998f, d, {0.001f, d, 0, 0.02f}, level[k])), at, gain);
    }
    Tone tick = filtered(tone(Wave::WhiteNoise, 1, 1, 0.004f, {0.0005f, 0.004f, 0, 0.004f}, 0.4f),
                         FilterType::HighPass, 5000, 5000);
    tick.seed = seed;
    b.mix(render(tick), at, gain);
}

// A soft low thump (a body landing): a falling sine and a puff of low noise.
void thump(Buffer& b, float at, float from, float to, float decay, float gain, std::uint32_t seed) {
    b.mix(render(tone(Wave::Sine, from, to, decay, {0.002f, decay, 0, 0.03f}, 1.0f)), at, gain);
    Tone puff = filtered(tone(Wave::BrownNoise, 1, 1, decay * 0.8f, {0.002f, decay * 0.8f, 0, 0.03f}, 0.9f),
                         FilterType::LowPass, 600, 250);
    puff.seed = seed;
    b.mix(render(puff), at, gain);
}

void finish(Buffer& b, float peak, float fadeOut = 0.01f) {
    fade(b, 0.0f, fadeOut);
    removeDc(b);
    fade(b, 0.0f, 0.005f);  // what removing the offset left at the very end
    normalise(b, peak);
}

// ---------------------------------------------------------------------------------------------
// Effects

Buffer pull() {
    Buffer b(0.5f);
    // Rubber under strain: a buzzy tone that rises as the band stretches, through a moving
    // resonance, with a stick-slip flutter.
    Tone band = filtered(tone(Wave::Saw, 95, 165, 0.42f, {0.06f, 0.3f, 0.7f, 0.08f}, 0.8f),
                         FilterType::BandPass, 450, 1300, 2.5f);
    band.vibratoRate = 17;
    band.vibratoDepth = 0.7f;
    b.mix(render(band), 0.0f);
    Tone squeak = tone(Wave::Sine, 620, 930, 0.38f, {0.08f, 0.3f, 0.5f, 0.06f}, 0.18f);
    squeak.vibratoRate = 9;
    squeak.vibratoDepth = 0.3f;
    b.mix(render(squeak), 0.02f);
    finish(b, 0.7f);
    return b;
}

Buffer release() {
    Buffer b(0.55f);
    // The twang: a springy falling tone with a quick wobble.
    Tone twang = tone(Wave::Triangle, 560, 190, 0.3f, {0.001f, 0.32f, 0, 0.08f}, 0.9f);
    twang.pitch.time = 0.18f;
    twang.vibratoRate = 28;
    twang.vibratoDepth = 0.8f;
    b.mix(render(twang), 0.0f);
    Tone body = filtered(tone(Wave::Square, 280, 110, 0.2f, {0.001f, 0.18f, 0, 0.05f}, 0.35f),
                         FilterType::LowPass, 2400, 500);
    body.duty = 0.3f;
    b.mix(render(body), 0.0f);
    // The whoosh of the ball leaving.
    Tone air = filtered(tone(Wave::PinkNoise, 1, 1, 0.4f, {0.05f, 0.35f, 0, 0.1f}, 0.9f),
                        FilterType::BandPass, 700, 3200, 1.3f);
    air.seed = 11;
    b.mix(render(air), 0.02f);
    finish(b, 0.85f);
    return b;
}

Buffer hitBottle() {
    Buffer b(0.6f);
    glass(b, 0.0f, 1850, 1.0f, 0.45f, 21);
    glass(b, 0.012f, 2630, 0.35f, 0.25f, 22);
    finish(b, 0.8f);
    return b;
}

Buffer hitPlatform() {
    Buffer b(0.32f);
    // A hollow wooden knock: a quick low drop, a resonance and the contact's click.
    b.mix(render(tone(Wave::Sine, 210, 120, 0.14f, {0.001f, 0.14f, 0, 0.03f}, 1.0f)), 0.0f);
    b.mix(render(tone(Wave::Triangle, 540, 500, 0.07f, {0.001f, 0.07f, 0, 0.02f}, 0.45f)), 0.0f);
    Tone knock = filtered(tone(Wave::WhiteNoise, 1, 1, 0.04f, {0.0005f, 0.04f, 0, 0.01f}, 0.8f),
                          FilterType::BandPass, 1100, 800, 3.5f);
    knock.seed = 31;
    b.mix(render(knock), 0.0f);
    finish(b, 0.85f);
    return b;
}

Buffer hitGrassBottle(int variant) {
    Buffer b(0.45f);
    const float v = float(variant);
    thump(b, 0.0f, 105 - 8 * v, 52 + 3 * v, 0.14f + 0.02f * v, 1.0f, 41 + std::uint32_t(variant));
    // The glass rattles as it settles.
    glass(b, 0.035f + 0.01f * v, 1650 + 210 * v, 0.16f, 0.18f, 45 + std::uint32_t(variant));
    glass(b, 0.1f + 0.025f * v, 1900 + 150 * v, 0.09f, 0.12f, 48 + std::uint32_t(variant));
    Tone grass = filtered(tone(Wave::PinkNoise, 1, 1, 0.08f, {0.003f, 0.08f, 0, 0.03f}, 0.25f),
                          FilterType::BandPass, 2200, 1400, 1.0f);
    grass.seed = 51 + std::uint32_t(variant);
    b.mix(render(grass), 0.0f);
    finish(b, 0.7f);
    return b;
}

Buffer hitGrassBall1() {
    Buffer b(0.45f);
    // A fast skid across the grass with a thump at its start.
    Tone skid = filtered(tone(Wave::PinkNoise, 1, 1, 0.3f, {0.01f, 0.3f, 0.2f, 0.08f}, 0.8f),
                         FilterType::BandPass, 1600, 550, 1.4f);
    skid.seed = 61;
    b.mix(render(skid), 0.0f);
    thump(b, 0.0f, 120, 60, 0.11f, 0.9f, 62);
    finish(b, 0.75f);
    return b;
}

Buffer hitGrassBall(int variant) {
    Buffer b(0.3f);
    const float v = float(variant);
    thump(b, 0.0f, 112 - 10 * v, 50 + 4 * v, 0.1f + 0.015f * v, 1.0f, 71 + std::uint32_t(variant));
    Tone grass = filtered(tone(Wave::PinkNoise, 1, 1, 0.05f, {0.002f, 0.05f, 0, 0.02f}, 0.2f),
                          FilterType::BandPass, 1800 + 200 * v, 1200, 1.0f);
    grass.seed = 75 + std::uint32_t(variant);
    b.mix(render(grass), 0.0f);
    finish(b, 0.65f);
    return b;
}

// A bright plucked lead: a narrow square softened by a low-pass, with a triangle an octave up.
void lead(Buffer& b, std::span<const Note> notes, float gain, float decay = 0.35f) {
    Tone sq = filtered(tone(Wave::Square, 440, 440, 0.1f, {0.004f, decay, 0.35f, 0.12f}, 0.45f),
                       FilterType::LowPass, 3800, 3800);
    sq.duty = 0.25f;
    playNotes(b, sq, notes, gain);
    Tone tri = tone(Wave::Triangle, 880, 880, 0.1f, {0.004f, decay, 0.3f, 0.12f}, 0.3f);
    playNotes(b, tri, notes, gain);
}

Buffer winSound() {
    Buffer b(1.3f);
    // C major arpeggio up to a held chord with a sparkle on top.
    const Note arp[] = {{72, 0.0f, 0.09f},  {76, 0.09f, 0.09f}, {79, 0.18f, 0.09f},
                        {84, 0.27f, 0.12f}, {79, 0.42f, 0.08f}, {84, 0.5f, 0.4f}};
    lead(b, arp, 0.8f);
    const Note chord[] = {{64, 0.5f, 0.4f, 0.6f}, {67, 0.5f, 0.4f, 0.6f}, {72, 0.5f, 0.4f, 0.6f}};
    Tone pad = filtered(tone(Wave::Saw, 440, 440, 0.5f, {0.02f, 0.5f, 0.5f, 0.25f}, 0.3f),
                        FilterType::LowPass, 2200, 900);
    playNotes(b, pad, chord);
    glass(b, 0.5f, 2093, 0.25f, 0.6f, 81);
    glass(b, 0.62f, 2637, 0.18f, 0.4f, 82);
    echo(b, 0.14f, 0.3f, 0.25f);
    finish(b, 0.85f, 0.15f);
    return b;
}

Buffer starsSound() {
    Buffer b(0.9f);
    // A quick upward grace into a bell.
    const Note grace[] = {{83, 0.0f, 0.04f, 0.5f}, {88, 0.04f, 0.3f, 1.0f}};
    Tone bell = tone(Wave::Sine, 440, 440, 0.1f, {0.002f, 0.6f, 0, 0.2f}, 0.6f);
    playNotes(b, bell, grace);
    Tone bright = tone(Wave::Sine, 880 * 2.0f, 880 * 2.0f, 0.1f, {0.002f, 0.25f, 0, 0.1f}, 0.25f);
    playNotes(b, bright, grace);
    glass(b, 0.04f, midiToHz(88) * 2.0f, 0.2f, 0.35f, 91);
    reverb(b, 0.5f, 0.25f);
    finish(b, 0.8f, 0.1f);
    return b;
}

Buffer clickSound() {
    Buffer b(0.09f);
    b.mix(render(tone(Wave::Sine, 1500, 800, 0.035f, {0.0008f, 0.035f, 0, 0.015f}, 1.0f)), 0.0f);
    Tone tick = filtered(tone(Wave::WhiteNoise, 1, 1, 0.006f, {0.0005f, 0.006f, 0, 0.004f}, 0.35f),
                         FilterType::HighPass, 3000, 3000);
    tick.seed = 101;
    b.mix(render(tick), 0.0f);
    finish(b, 0.5f);
    return b;
}

Buffer panelOutSound() {
    Buffer b(0.42f);
    Tone air = filtered(tone(Wave::PinkNoise, 1, 1, 0.22f, {0.1f, 0.2f, 0.3f, 0.15f}, 1.0f),
                        FilterType::BandPass, 2600, 450, 1.1f);
    air.seed = 111;
    b.mix(render(air), 0.0f);
    b.mix(render(tone(Wave::Sine, 520, 260, 0.2f, {0.08f, 0.2f, 0, 0.1f}, 0.12f)), 0.0f);
    finish(b, 0.5f);
    return b;
}

Buffer failedSound() {
    Buffer b(1.4f);
    // "Aww": three falling notes, a vowel-like resonance, the last one sagging.
    Tone voice = filtered(tone(Wave::Saw, 440, 440, 0.2f, {0.03f, 0.3f, 0.75f, 0.2f}, 0.5f),
                          FilterType::BandPass, 900, 650, 1.8f);
    voice.vibratoRate = 5.5f;
    voice.vibratoDepth = 0.15f;
    Tone soft = tone(Wave::Triangle, 440, 440, 0.2f, {0.03f, 0.3f, 0.7f, 0.2f}, 0.6f);
    const Note notes[] = {{67, 0.0f, 0.22f}, {64, 0.26f, 0.22f}};
    playNotes(b, voice, notes);
    playNotes(b, soft, notes);
    Tone sag = voice;
    sag.pitch = {midiToHz(60), midiToHz(59), Curve::Exponential, 0};
    sag.duration = 0.6f;
    sag.env.release = 0.3f;
    b.mix(render(sag), 0.52f);
    Tone sagSoft = soft;
    sagSoft.pitch = sag.pitch;
    sagSoft.duration = 0.6f;
    sagSoft.env.release = 0.3f;
    b.mix(render(sagSoft), 0.52f);
    reverb(b, 0.4f, 0.15f);
    finish(b, 0.7f, 0.1f);
    return b;
}

// ---------------------------------------------------------------------------------------------
// Music: a small sequencer over bars of four beats.

struct Song {
    float bpm;
    int bars;
    // Chord of each bar of the cycle (MIDI notes, root first).
    std::vector<std::array<int, 3>> chords;
    std::vector<int> scale;  // pitch classes of the melody's scale
    int melodyLow;           // lowest melody note
    std::uint32_t seed;
    bool kick;
};

float beatSeconds(const Song& s) { return 60.0f / s.bpm; }
float songLength(const Song& s) { return beatSeconds(s) * 4.0f * float(s.bars); }

// Deterministic choices for the melody.
struct Dice {
    std::uint32_t s;
    int roll(int n) {
        s = s * 1664525u + 1013904223u;
        return int((s >> 16) % std::uint32_t(n));
    }
};

int nearestIn(int target, const std::vector<int>& pcs, int low, int high) {
    int best = target, bestD = 1000;
    for (int m = low; m <= high; ++m)
        for (int pc : pcs)
            if (m % 12 == pc && std::abs(m - target) < bestD) {
                best = m;
                bestD = std::abs(m - target);
            }
    return best;
}

std::vector<Note> melody(const Song& s) {
    const float beat = beatSeconds(s);
    // A two-bar rhythm (beat offsets and lengths), answered with a variation.
    static constexpr std::pair<float, float> rhythmA[] = {
        {0, 1}, {1, 0.5f}, {1.5f, 0.5f}, {2, 1.5f}, {4, 0.5f}, {4.5f, 0.5f}, {5, 0.5f}, {5.5f, 0.5f}, {6, 2}};
    static constexpr std::pair<float, float> rhythmB[] = {
        {0, 0.5f}, {0.5f, 0.5f}, {1, 1}, {2, 0.5f}, {2.5f, 0.5f}, {3, 1}, {4, 1.5f}, {5.5f, 0.5f}, {6, 2}};
    Dice dice{s.seed};
    std::vector<Note> out;
    int prev = s.melodyLow + 7;
    std::vector<Note> phraseA;
    for (int bar = 0; bar < s.bars; bar += 2) {
        const int section = (bar / 2) % 4;  // A B A' C
        if (section == 2 && !phraseA.empty()) {
            // The first phrase comes back, shifted to this place, with its ending changed.
            for (Note n : phraseA) {
                n.start += float(bar) * 4 * beat - phraseA.front().start;
                out.push_back(n);
            }
            out.back().midi = float(s.chords[std::size_t(bar + 1) % s.chords.size()][0] + 12);
            while (out.back().midi < float(s.melodyLow)) out.back().midi += 12;
            continue;
        }
        if (section == 3 && bar + 2 < s.bars) {
            // A rest lets the arpeggio through.
            continue;
        }
        const std::span<const std::pair<float, float>> rhythm(section == 1 ? rhythmB : rhythmA);
        std::vector<Note> phrase;
        for (auto [at, len] : rhythm) {
            const int barIndex = bar + int(at / 4);
            const auto& chord = s.chords[std::size_t(barIndex) % s.chords.size()];
            const bool strong = std::fmod(at, 2.0f) == 0.0f;
            int target;
            if (strong) {
                std::vector<int> pcs{chord[0] % 12, chord[1] % 12, chord[2] % 12};
                target = nearestIn(prev + dice.roll(5) - 2, pcs, s.melodyLow, s.melodyLow + 16);
            } else {
                const int step = dice.roll(4) - 2 + (dice.roll(2) ? 1 : 0);
                target = nearestIn(prev + step * 2, s.scale, s.melodyLow, s.melodyLow + 16);
            }
            prev = target;
            phrase.push_back(
                {float(target), (float(bar) * 4 + at) * beat, len * beat * 0.9f, strong ? 1.0f : 0.8f});
        }
        // Phrases end on the chord's root.
        const auto& lastChord = s.chords[std::size_t(bar + 1) % s.chords.size()];
        int root = lastChord[0] % 12 + 12 * (s.melodyLow / 12);
        while (root < s.melodyLow) root += 12;
        phrase.back().midi = float(root + (section == 1 ? 7 : 0));
        prev = int(phrase.back().midi);
        if (section == 0) phraseA = phrase;
        out.insert(out.end(), phrase.begin(), phrase.end());
    }
    return out;
}

Buffer song(const Song& s) {
    const float beat = beatSeconds(s);
    Buffer b(songLength(s), 2, true);
    std::vector<Note> bass, pad, arp, mel;
    for (int bar = 0; bar < s.bars; ++bar) {
        const auto& c = s.chords[std::size_t(bar) % s.chords.size()];
        const float t0 = float(bar) * 4 * beat;
        const float root = float(c[0] - 24);
        bass.push_back({root, t0, beat * 0.9f, 1.0f});
        bass.push_back({root + 12, t0 + 1.5f * beat, beat * 0.4f, 0.6f});
        bass.push_back({root, t0 + 2 * beat, beat * 0.9f, 0.9f});
        bass.push_back({float(c[2] - 24), t0 + 3.5f * beat, beat * 0.4f, 0.6f});
        for (int k = 0; k < 3; ++k) pad.push_back({float(c[std::size_t(k)]), t0, 4 * beat - 0.05f, 0.7f});
        static constexpr int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int e = 0; e < 8; ++e) {
            const int idx = pattern[e];
            arp.push_back({float(c[std::size_t(idx)] + 12), t0 + float(e) * 0.5f * beat, 0.45f * beat,
                           e % 2 ? 0.55f : 0.75f});
        }
    }
    mel = melody(s);

    Tone bassTone = filtered(tone(Wave::Triangle, 110, 110, 0.3f, {0.005f, 0.25f, 0.6f, 0.08f}, 0.7f),
                             FilterType::LowPass, 900, 900);
    playNotes(b, bassTone, bass, 0.9f);
    Tone sub = tone(Wave::Sine, 110, 110, 0.3f, {0.005f, 0.25f, 0.6f, 0.08f}, 0.5f);
    playNotes(b, sub, bass, 0.9f);

    Tone padTone = filtered(tone(Wave::Saw, 440, 440, 1, {0.25f, 1.0f, 0.6f, 0.5f}, 0.12f),
                            FilterType::LowPass, 1400, 900);
    Tone padDetune = padTone;
    padDetune.pitch.from *= 1.004f;
    padDetune.pitch.to *= 1.004f;
    playNotes(b, padTone, pad, 1.0f, -0.35f);
    playNotes(b, padDetune, pad, 1.0f, 0.35f);

    Tone pluck = filtered(tone(Wave::Square, 440, 440, 0.1f, {0.002f, 0.18f, 0, 0.08f}, 0.16f),
                          FilterType::LowPass, 2600, 2600);
    pluck.duty = 0.3f;
    playNotes(b, pluck, arp, 1.0f, 0.45f);

    Tone leadSq = filtered(tone(Wave::Square, 440, 440, 0.2f, {0.01f, 0.3f, 0.55f, 0.12f}, 0.22f),
                           FilterType::LowPass, 3000, 3000);
    leadSq.duty = 0.2f;
    leadSq.vibratoRate = 5.0f;
    leadSq.vibratoDepth = 0.08f;
    playNotes(b, leadSq, mel, 1.0f, -0.1f);
    Tone leadTri = tone(Wave::Triangle, 880, 880, 0.2f, {0.01f, 0.3f, 0.5f, 0.12f}, 0.18f);
    playNotes(b, leadTri, mel, 1.0f, -0.1f);

    // Light percussion: kick, a soft snare on two and four, shaker on the off-beats.
    Tone kick = tone(Wave::Sine, 130, 45, 0.16f, {0.001f, 0.16f, 0, 0.03f}, 0.8f);
    kick.pitch.time = 0.06f;
    Tone snare = filtered(tone(Wave::WhiteNoise, 1, 1, 0.1f, {0.001f, 0.1f, 0, 0.04f}, 0.22f),
                          FilterType::BandPass, 2200, 1500, 0.9f);
    Tone shaker = filtered(tone(Wave::WhiteNoise, 1, 1, 0.035f, {0.004f, 0.035f, 0, 0.015f}, 0.09f),
                           FilterType::HighPass, 6500, 6500);
    std::uint32_t seed = s.seed * 31u;
    for (int bar = 0; bar < s.bars; ++bar)
        for (int e = 0; e < 8; ++e) {
            const float t = (float(bar) * 4 + float(e) * 0.5f) * beat;
            if (s.kick && (e == 0 || e == 4)) b.mix(render(kick), t, 0.9f);
            if (e == 2 || e == 6) {
                snare.seed = ++seed;
                b.mix(render(snare), t, 0.8f, 0.1f);
            }
            shaker.seed = ++seed;
            b.mix(render(shaker), t, e % 2 ? 1.0f : 0.6f, 0.3f);
        }

    reverb(b, 0.55f, 0.18f);
    removeDc(b);
    softClip(b, 1.2f);
    normalise(b, 0.38f);
    return b;
}

const Song& songOf(int i) {
    // Never destroyed, like the bank: a synthesis still running at exit may read it.
    static const std::vector<Song>& songs = *new std::vector<Song>{
        // Menu: C major, relaxed.
        {108, 12, {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, {0, 2, 4, 7, 9}, 72, 5, false},
        // Level 1: F major, bouncy.
        {124, 12, {{53, 57, 60}, {50, 53, 57}, {58, 62, 65}, {60, 64, 67}}, {5, 7, 9, 0, 2}, 72, 17, true},
        // Level 2: G major, easy swing of chords.
        {100,
         10,
         {{55, 59, 62}, {52, 55, 59}, {60, 64, 67}, {62, 66, 69}, {55, 59, 62}},
         {7, 9, 11, 2, 4},
         71,
         29,
         true},
    };
    return songs[std::size_t(i)];
}

constexpr int kTracks = 3;

// ---------------------------------------------------------------------------------------------
// The bank

struct EffectRecipe {
    const char* name;
    float seconds;
    Buffer (*make)();
};

const std::array<EffectRecipe, soundSlotCount>& effects() {
    static const std::array<EffectRecipe, soundSlotCount> table{{
        {"Pull", 0.5f, pull},
        {"Release", 0.55f, release},
        {"HitBottle", 0.6f, hitBottle},
        {"HitPlatform", 0.32f, hitPlatform},
        {"HitGrassBottle1", 0.45f, [] { return hitGrassBottle(0); }},
        {"HitGrassBottle2", 0.45f, [] { return hitGrassBottle(1); }},
        {"HitGrassBottle3", 0.45f, [] { return hitGrassBottle(2); }},
        {"HitGrassBall1", 0.45f, hitGrassBall1},
        {"HitGrassBall2", 0.3f, [] { return hitGrassBall(0); }},
        {"HitGrassBall3", 0.3f, [] { return hitGrassBall(1); }},
        {"HitGrassBall4", 0.3f, [] { return hitGrassBall(2); }},
        {"WinSound", 1.3f, winSound},
        {"StarsSound", 0.9f, starsSound},
        {"ClickSound", 0.09f, clickSound},
        {"PanelOutSound", 0.42f, panelOutSound},
        {"FailedSound", 1.4f, failedSound},
    }};
    return table;
}

const char* kTrackNames[kTracks] = {"MenuMusic", "LevelMusic1", "LevelMusic2"};

struct Bank {
    std::array<std::unique_ptr<eng::AudioClip>, soundSlotCount> slots;
    std::array<std::unique_ptr<eng::AudioClip>, kTracks> tracks;
    std::mutex m;
    std::thread worker;
    bool started = false;
    std::atomic<double> millis{0};

    Bank() {
        for (int i = 0; i < soundSlotCount; ++i)
            slots[std::size_t(i)] = std::make_unique<eng::AudioClip>(effects()[std::size_t(i)].name,
                                                                     effects()[std::size_t(i)].seconds, 1);
        for (int i = 0; i < kTracks; ++i)
            tracks[std::size_t(i)] =
                std::make_unique<eng::AudioClip>(kTrackNames[i], songLength(songOf(i)), 2);
    }

    void start() {
        std::lock_guard lock(m);
        if (started) return;
        started = true;
        worker = std::thread([this, folder = eng::clipcache::folder()] {
            eng::lowerThreadPriority();  // the game thread's first frames come first
            const auto t0 = std::chrono::steady_clock::now();
            // One clip at a time, so that only one track's working buffers are held: the
            // effects first as they are wanted soonest, then the menu track, then the levels'.
            for (int i = 0; i < soundSlotCount; ++i) slots[std::size_t(i)]->setSamples(renderSlot(i));
            // The music is long: once made it is kept in the cache folder and played from
            // there, so a later start neither makes it again nor holds it in memory.
            for (int i = 0; i < kTracks; ++i) {
                eng::AudioClip& clip = *tracks[std::size_t(i)];
                const std::uint64_t key = eng::clipcache::keyFor(std::string("track ") + kTrackNames[i]);
                if (eng::clipcache::load(folder, key, clip)) continue;
                std::vector<std::int16_t> samples = renderTrack(i);
                if (eng::clipcache::store(folder, key, 2, samples) && eng::clipcache::load(folder, key, clip)) continue;
                clip.setSamples(std::move(samples));
            }
            eng::returnFreeMemory();  // the synthesis buffers are gone: give their memory back
            millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        });
    }
};

// Never destroyed: the process may exit while the background thread is still making clips,
// and nothing that thread touches may be torn down under it.
Bank& bank() {
    static Bank& b = *new Bank;
    return b;
}

}  // namespace

void startSoundBank() { bank().start(); }

void waitForSoundBank() {
    Bank& b = bank();
    b.start();
    std::lock_guard lock(b.m);
    if (b.worker.joinable()) {
        b.worker.join();
        eng::log("SoundBank: " + eng::formatInt(soundSlotCount + kTracks) + " clips made in " +
                 eng::formatFixed(b.millis.load(), 0) + " ms");
    }
}

bool soundBankReady() {
    Bank& b = bank();
    for (auto& c : b.slots)
        if (!c->ready()) return false;
    for (auto& c : b.tracks)
        if (!c->ready()) return false;
    return true;
}

double soundBankMillis() { return soundBankReady() ? bank().millis.load() : 0.0; }

const eng::AudioClip* soundSlot(int slot) {
    if (slot < 0 || slot >= soundSlotCount) return nullptr;
    return bank().slots[std::size_t(slot)].get();
}

const eng::AudioClip* musicTrack(int i) {
    if (i < 0 || i >= kTracks) return nullptr;
    return bank().tracks[std::size_t(i)].get();
}

int musicTrackCount() { return kTracks; }

std::vector<std::int16_t> renderSlot(int slot) {
    if (slot < 0 || slot >= soundSlotCount) return {};
    return toPcm(effects()[std::size_t(slot)].make());
}

std::vector<std::int16_t> renderTrack(int i) {
    if (i < 0 || i >= kTracks) return {};
    return toPcm(song(songOf(i)));
}
