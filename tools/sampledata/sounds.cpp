/*
 * Synthesises the sample tree's sounds as mono PCM WAVE files: one-shot effects, seamless loops,
 * short replay voices and long CD tracks. WriteSounds and WriteCdTracks pass WriteChecked a path,
 * a closure that builds the bytes and a WaveCheck describing the expected format. One-shots,
 * voices and music phrases are mixed in a Synth, whereas loops are built in a Loop, which uses a
 * Synth only to scale its result to 16 bits. WaveFile then wraps the integers in a header. Random
 * seeds come from file or track names and numbers, so renaming an effect changes its noise.
 */
#include "tools/sampledata/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/bytes.h"
#include "tools/sampledata/checks.h"
#include "tools/sampledata/noise.h"

namespace sampledata {
namespace {

constexpr double kTau = 6.28318530717958647692;

enum class Wave { Sine, Square, Saw, Triangle };

// A mono buffer at a given rate, mixed in floating point and written as integers at the end.
struct Synth {
    // Samples per second; the methods take times in seconds and convert them with this.
    int rate;
    std::vector<double> s;
    // The length is rounded to the nearest sample and fixed from here on: 0.2 s at 22050 Hz gives
    // 4410 samples. Tone and Noise drop whatever would fall past the end.
    Synth(int r, double seconds) : rate(r), s(static_cast<size_t>(seconds * r + 0.5), 0.0) {}

    // Gain at time t: a linear rise over `attack` seconds and a linear fall to zero over the last
    // `release` seconds. The two factors multiply where they overlap, and a zero for either leaves
    // that ramp out.
    static double Envelope(double t, double len, double attack, double release) {
        double e = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        if (release > 0 && t > len - release) e *= std::max(0.0, (len - t) / release);
        return e;
    }
    // One sample of the waveform at `phase`, counted in cycles rather than radians; only the
    // fraction matters, so 2.25 reads the same point as 0.25. The square stops at 0.6 because it
    // stays at its peak for the whole cycle and would otherwise sound much louder than the others.
    static double Shape(Wave w, double phase) {
        double p = phase - std::floor(phase);
        switch (w) {
        case Wave::Sine:
            return std::sin(kTau * p);
        case Wave::Square:
            return p < 0.5 ? 0.6 : -0.6;
        case Wave::Saw:
            return 2 * p - 1;
        case Wave::Triangle:
            return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
        }
        return 0;
    }
    // A tone sweeping exponentially from f0 to f1 Hz, with an optional vibrato.
    void Tone(double start, double len, double f0, double f1, Wave w, double amp, double release = -1,
              double vibratoHz = 0, double vibratoDepth = 0) {
        // A negative release stands for the default, 40% of the length; an explicit 0 means no
        // fall at all.
        if (release < 0) release = len * 0.4;
        double phase = 0;
        size_t first = static_cast<size_t>(start * rate), count = static_cast<size_t>(len * rate);
        for (size_t i = 0; i < count && first + i < s.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            // Equal times give equal frequency ratios, so a sweep from 300 to 900 Hz passes about
            // 520 Hz halfway, not 600. Both frequencies must be above zero. The vibrato scales the
            // result, so a depth of 0.05 swings it 5% either way.
            double f = f0 * std::pow(f1 / f0, t / len) * (1 + vibratoDepth * std::sin(kTau * vibratoHz * t));
            // The phase is accumulated from the current frequency instead of computed as f * t,
            // which would jump about while the frequency changes.
            phase += f / rate;
            // Added to what is there, so calls over the same time layer up in any order.
            s[first + i] += amp * Envelope(t, len, 0.004, release) * Shape(w, phase);
        }
    }
    // Noise through a one-pole low-pass (coefficient 0..1, higher is brighter).
    void Noise(double start, double len, double amp, double brightness, uint32_t seed, double release = -1) {
        if (release < 0) release = len * 0.7;
        Rng rng(seed);
        double y = 0;
        size_t first = static_cast<size_t>(start * rate), count = static_cast<size_t>(len * rate);
        for (size_t i = 0; i < count && first + i < s.size(); ++i) {
            // Maps 0..65535 to -1 up to just under 1.
            double white = static_cast<double>(rng.Below(65536)) / 32768.0 - 1.0;
            // Moves y a fraction of the way to the new value: 1 would pass the noise unchanged,
            // and small values keep only the slow rumble.
            y += brightness * (white - y);
            double t = static_cast<double>(i) / rate;
            // The low-pass takes away level as well as brightness. Dividing by the square root
            // makes up for most of it, so `amp` means about the same at 0.03 as at 0.8; brightness
            // must therefore be above zero.
            s[first + i] += amp * Envelope(t, len, 0.002, release) * y / std::sqrt(brightness);
        }
    }
    // Scaled so the loudest sample reaches `peak` of full scale.
    std::vector<int16_t> Samples(double peak = 0.85) const {
        // The tiny floor keeps a silent buffer from dividing by zero.
        double top = 1e-9;
        for (double v : s) top = std::max(top, std::abs(v));
        std::vector<int16_t> out(s.size());
        // With the default peak the loudest sample becomes 27852. Because of this scaling,
        // amplitudes only set the balance between the parts of one sound: a lone tone at 0.5 comes
        // out as loud as one at 0.9. A peak above 1 would overflow the 16 bits.
        for (size_t i = 0; i < s.size(); ++i)
            out[i] = static_cast<int16_t>(std::lround(s[i] / top * peak * 32767));
        return out;
    }
};

// Loops: every component makes a whole number of cycles over the loop, so the end runs on into
// the start without a step.
struct Loop {
    std::vector<double> s;
    explicit Loop(size_t n) : s(n, 0.0) {}
    // The cycle count is an integer so that the wave is back at its starting phase after the last
    // sample.
    void Harmonic(int cycles, double amp) {
        for (size_t i = 0; i < s.size(); ++i)
            s[i] += amp * std::sin(kTau * cycles * static_cast<double>(i) / s.size());
    }
    // Noise low-passed round the loop (the filter runs twice round, so its state wraps too).
    void Noise(double amp, double brightness, uint32_t seed) {
        Rng rng(seed);
        std::vector<double> white(s.size());
        // Drawn once and kept, since both filter passes must run over the same noise.
        for (double& w : white) w = static_cast<double>(rng.Below(65536)) / 32768.0 - 1.0;
        double y = 0;
        // The first pass only settles y and adds nothing. The second starts from the state left at
        // the loop's end, so its first sample follows on from its last.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < s.size(); ++i) {
                y += brightness * (white[i] - y);
                if (pass) s[i] += amp * y / std::sqrt(brightness);
            }
    }
    // Swings the gain between 1 and 1 - depth, so 0.6 dips to 0.4. It multiplies what is already
    // in the buffer, so it has to come after the components it should affect.
    void Tremolo(int cycles, double depth) {
        for (size_t i = 0; i < s.size(); ++i)
            s[i] *= 1 - depth * 0.5 * (1 + std::sin(kTau * cycles * static_cast<double>(i) / s.size()));
    }
    // Starts the loop where it crosses zero most gently, so even its first play starts clean.
    std::vector<int16_t> Samples() {
        size_t best = 0;
        double bestScore = 1e9;
        for (size_t i = 0; i < s.size(); ++i) {
            // For sample 0 the one before it is the last of the loop, as in playback.
            double prev = s[(i + s.size() - 1) % s.size()];
            // Low when the sample is near zero and the step into it is small.
            double score = std::abs(s[i]) + std::abs(s[i] - prev);
            if (score < bestScore) bestScore = score, best = i;
        }
        // Rotating leaves the order round the loop as it was: the new end and start were
        // neighbours before, so no step appears at the join.
        std::rotate(s.begin(), s.begin() + static_cast<long>(best), s.end());
        // A Synth of zero length, used only to borrow its scaling; its buffer is replaced on the
        // next line.
        Synth m(kSfxRate, 0);
        m.s = s;
        return m.Samples(0.7);
    }
};

// A one-shot: `make` mixes into a Synth of `seconds` length and gets a seed, which purely tonal
// effects ignore.
struct Effect {
    const char* name;
    // Must cover the end of the last component, or its release is cut off.
    double seconds;
    std::function<void(Synth&, uint32_t)> make;
};

std::vector<Effect> Effects() {
    using W = Wave;
    // Plays the notes `step` seconds apart, each with its octave on top. The buffer needs (notes -
    // 1) * step + last seconds: four notes at 0.07 with a last of 0.18 take 0.39, which fits the
    // 0.4 of "bonus".
    auto arpeggio = [](Synth& m, std::initializer_list<double> notes, double step, double last) {
        double t = 0;
        size_t k = 0;
        for (double f : notes) {
            // Notes before the last run half a step into the next one, so the run has no gaps.
            double len = ++k == notes.size() ? last : step * 1.5;
            m.Tone(t, len, f, f, W::Square, 0.4);
            m.Tone(t, len, f * 2, f * 2, W::Sine, 0.3);
            t += step;
        }
    };
    return {
        {"pause", 0.2,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.08, 660, 660, W::Square, 0.5), m.Tone(0.09, 0.1, 440, 440, W::Square, 0.5);
         }},
        {"choose", 0.07,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.06, 880, 880, W::Sine, 0.8), m.Tone(0, 0.05, 1320, 1320, W::Sine, 0.2);
         }},
        {"select", 0.13,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.05, 660, 660, W::Square, 0.5), m.Tone(0.05, 0.07, 990, 990, W::Square, 0.5);
         }},
        {"runleft", 0.08,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.07, 0.8, 0.15, seed, 0.06), m.Tone(0, 0.06, 90, 60, W::Sine, 0.6);
         }},
        {"runright", 0.08,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.07, 0.8, 0.18, seed, 0.06), m.Tone(0, 0.06, 110, 70, W::Sine, 0.6);
         }},
        {"jump", 0.2,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.18, 300, 900, W::Sine, 0.7), m.Tone(0, 0.18, 300, 900, W::Square, 0.15);
         }},
        {"spin", 0.3,
         [](Synth& m, uint32_t) {
             // Six blips of 45 ms end at 0.27 s; the short release of 0.01 keeps them distinct.
             for (int k = 0; k < 6; ++k)
                 m.Tone(k * 0.045, 0.045, k % 2 ? 700 : 500, k % 2 ? 700 : 500, W::Triangle, 0.6, 0.01);
         }},
        {"spingo", 0.36,
         [](Synth& m, uint32_t seed) {
             m.Tone(0, 0.35, 200, 1200, W::Saw, 0.5), m.Noise(0, 0.35, 0.3, 0.2, seed);
         }},
        {"spinrev", 0.36,
         [](Synth& m, uint32_t seed) {
             m.Tone(0, 0.35, 1200, 200, W::Saw, 0.5), m.Noise(0, 0.35, 0.3, 0.2, seed);
         }},
        {"fire", 0.32,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.3, 0.7, 0.5, seed), m.Tone(0, 0.3, 800, 200, W::Saw, 0.5);
         }},
        {"explode", 0.8,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.8, 1.0, 0.08, seed, 0.7), m.Tone(0, 0.6, 80, 40, W::Sine, 0.6);
         }},
        {"ixaskid", 0.4,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.4, 0.5, 0.7, seed), m.Tone(0, 0.4, 1800, 1500, W::Sine, 0.3);
         }},
        {"waterrun", 0.16,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.15, 0.7, 0.25, seed), m.Tone(0, 0.1, 400, 200, W::Sine, 0.2);
         }},
        {"bubble", 0.18,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.08, 300, 900, W::Sine, 0.6), m.Tone(0.1, 0.07, 400, 1100, W::Sine, 0.5);
         }},
        {"splash", 0.36, [](Synth& m, uint32_t seed) { m.Noise(0, 0.35, 0.8, 0.5, seed, 0.3); }},
        {"pop", 0.05, [](Synth& m, uint32_t) { m.Tone(0, 0.05, 900, 200, W::Sine, 0.9); }},
        {"hitchar", 0.16,
         [](Synth& m, uint32_t seed) {
             m.Tone(0, 0.15, 150, 60, W::Sine, 0.9), m.Noise(0, 0.1, 0.5, 0.3, seed);
         }},
        {"bonus", 0.4,
         [=](Synth& m, uint32_t) {
             // The capture is by copy because `arpeggio` is a local of Effects and is gone when
             // this runs.
             arpeggio(m, {523, 659, 784, 1047}, 0.07, 0.18);
         }},
        {"gettoken", 0.3,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.08, 988, 988, W::Sine, 0.7), m.Tone(0.08, 0.2, 1319, 1319, W::Sine, 0.7);
         }},
        {"getemerald", 0.5,
         [=](Synth& m, uint32_t) {
             arpeggio(m, {784, 988, 1175, 1568, 1976}, 0.06, 0.24);
         }},
        {"Ring1", 0.36,
         [](Synth& m, uint32_t) {
             // The releases nearly fill the tones, so both start to die away at once like a struck
             // bell, the higher one sooner.
             m.Tone(0, 0.35, 1568, 1568, W::Sine, 0.7, 0.33), m.Tone(0, 0.25, 2349, 2349, W::Sine, 0.3, 0.24);
         }},
        {"warp", 0.8,
         [](Synth& m, uint32_t seed) {
             m.Tone(0, 0.8, 100, 2000, W::Saw, 0.4, 0.3, 9, 0.05), m.Noise(0, 0.8, 0.3, 0.3, seed);
         }},
        {"skid1", 0.36,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.35, 0.5, 0.8, seed), m.Tone(0, 0.35, 1200, 1000, W::Square, 0.15);
         }},
        {"door", 0.6,
         [](Synth& m, uint32_t seed) {
             m.Noise(0, 0.6, 0.8, 0.05, seed), m.Tone(0, 0.6, 60, 55, W::Saw, 0.5);
         }},
        {"record", 0.72,
         [=](Synth& m, uint32_t) {
             arpeggio(m, {523, 659, 784, 1047}, 0.12, 0.35);
         }},
        {"gotall", 1.0,
         [=](Synth& m, uint32_t) {
             arpeggio(m, {392, 523, 659, 784, 1047}, 0.12, 0.5);
         }},
        {"tag", 0.17,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.06, 880, 880, W::Square, 0.6, 0.01),
                 m.Tone(0.1, 0.06, 880, 880, W::Square, 0.6, 0.01);
         }},
        {"thunder", 1.2,
         [](Synth& m, uint32_t seed) {
             // The second burst takes another seed; with the same one it would repeat the first
             // burst's random values 0.3 s later.
             m.Noise(0, 1.2, 1.0, 0.03, seed, 1.0), m.Noise(0.3, 0.5, 0.8, 0.1, seed + 1);
         }},
        {"spring", 0.3, [](Synth& m, uint32_t) { m.Tone(0, 0.3, 250, 350, W::Sine, 0.8, 0.2, 14, 0.35); }},
        {"bumper1", 0.13,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.12, 700, 350, W::Sine, 0.8), m.Tone(0, 0.12, 700, 350, W::Square, 0.2);
         }},
        {"bumper2", 0.16,
         [](Synth& m, uint32_t) {
             m.Tone(0, 0.15, 500, 250, W::Sine, 0.8), m.Tone(0, 0.15, 500, 250, W::Square, 0.2);
         }},
        {"ready", 0.26, [](Synth& m, uint32_t) { m.Tone(0, 0.25, 440, 440, W::Square, 0.6, 0.05); }},
        {"set", 0.26, [](Synth& m, uint32_t) { m.Tone(0, 0.25, 587, 587, W::Square, 0.6, 0.05); }},
        {"go", 0.5, [](Synth& m, uint32_t) { m.Tone(0, 0.5, 880, 880, W::Square, 0.6, 0.15); }},
    };
}

// Unlike Effect it has no duration, as WriteSounds gives these loops one common length.
struct LoopEffect {
    const char* name;
    std::function<void(Loop&, uint32_t)> make;
};

// Half-second loops (11025 samples: a component of k cycles sounds at 2k Hz).
std::vector<LoopEffect> LoopEffects() {
    return {
        {"ixa",
         [](Loop& l, uint32_t) {
             // 55 cycles in half a second make 110 Hz, with weaker parts at two, three and four
             // times that; the tremolo comes last so that it covers them all.
             l.Harmonic(55, 1), l.Harmonic(110, 0.5), l.Harmonic(165, 0.3), l.Harmonic(220, 0.2),
                 l.Tremolo(6, 0.3);
         }},
        {"jet",
         [](Loop& l, uint32_t seed) { l.Noise(1.0, 0.3, seed), l.Harmonic(400, 0.15), l.Tremolo(3, 0.2); }},
        {"pimlo",
         [](Loop& l, uint32_t) {
             // 150 Hz with its third and fifth harmonics at about 1/3 and 1/5, the start of a
             // square wave's series.
             l.Harmonic(75, 1), l.Harmonic(225, 0.33), l.Harmonic(375, 0.2), l.Tremolo(10, 0.6);
         }},
        {"ixawater",
         [](Loop& l, uint32_t seed) { l.Noise(1.0, 0.12, seed), l.Harmonic(350, 0.1), l.Tremolo(7, 0.5); }},
    };
}

// A voice-like chirp: a pulse of harmonics shaped by two moving formants, a few syllables long.
std::vector<int16_t> ReplayVoice(int n) {
    Rng rng(HashName("replay" + std::to_string(n)));
    // Two to four syllables: n = 1 gives 3, n = 2 gives 4 and n = 3 gives 2.
    int syllables = 2 + n % 3;
    double syllable = 0.16;
    Synth m(kSfxRate, syllables * syllable + 0.05);
    for (int k = 0; k < syllables; ++k) {
        // The pitch rises 10% over a syllable but falls 20% over the last, as at the end of a
        // sentence. The draws come from one sequence, so adding or reordering any changes what
        // follows.
        double pitch0 = 140 + rng.Range(0, 60), pitch1 = pitch0 * (k == syllables - 1 ? 0.8 : 1.1);
        // The centres of the two formants, drawn once per syllable and held through it.
        double f1 = 400 + rng.Range(0, 500), f2 = 1100 + rng.Range(0, 1200);
        size_t first = static_cast<size_t>(k * syllable * kSfxRate),
               count = static_cast<size_t>(syllable * kSfxRate);
        double phase = 0;
        for (size_t i = 0; i < count && first + i < m.s.size(); ++i) {
            double t = static_cast<double>(i) / kSfxRate, u = t / syllable;
            double f0 = pitch0 + (pitch1 - pitch0) * u;
            phase += f0 / kSfxRate;
            double v = 0;
            // Stopping at 4000 Hz keeps the harmonics far below half the sample rate, so none fold
            // back as false tones. A pitch of 140 Hz gets 28 of them.
            for (int h = 1; h * f0 < 4000; ++h) {
                double f = h * f0;
                // A bell curve round each centre: a harmonic 200 Hz from f1 still gets about 0.37
                // of full weight from it.
                double a =
                    std::exp(-std::pow((f - f1) / 200, 2)) + 0.6 * std::exp(-std::pow((f - f2) / 300, 2));
                // Multiples of one shared phase keep the harmonics locked together while the pitch
                // glides.
                v += a * std::sin(kTau * h * phase);
            }
            // The envelope reaches zero at both ends of a syllable, which hides the phase
            // restarting at 0 in the next.
            m.s[first + i] += v * Synth::Envelope(t, syllable, 0.02, syllable * 0.5);
        }
    }
    return m.Samples();
}

// A phrase of the track: lead notes from a pentatonic scale, a bass line and a beat; the track
// is the phrase repeated for its full length.
std::vector<int16_t> CdPhrase(int track) {
    Rng rng(HashName("cdaudio track " + std::to_string(track)));
    // A step is half a beat. Track 2 gets 84 + 74 % 70 = 88 bpm, so a step lasts about 0.34 s and
    // the phrase of 16 about 5.5 s.
    double bpm = 84 + (track * 37) % 70, step = 60.0 / bpm / 2;
    // The key, 0 to 11 semitones above 110 Hz: track 2 is 10 up, about 196 Hz. The lead plays from
    // an octave above this and the bass from an octave below.
    double root = 110 * std::pow(2.0, ((track * 5) % 12) / 12.0);
    const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
    Wave lead = track % 3 == 0 ? Wave::Square : track % 3 == 1 ? Wave::Triangle : Wave::Saw;
    int steps = 16;
    Synth m(kCdRate, steps * step);
    for (int k = 0; k < steps; ++k) {
        double t = k * step;
        // One value in four is 0 and leaves the step without a lead note.
        if (rng.Below(4)) {
            double f = root * 2 * std::pow(2.0, scale[rng.Below(8)] / 12.0);
            // About a third of the notes last 1.9 steps and ring over the next step.
            m.Tone(t, step * (rng.Below(3) ? 1.0 : 1.9), f, f, lead, 0.35, step * 0.6);
        }
        // A bass note on every fourth step, nearly filling the gap to the next. The track number
        // picks where the walk through the first four scale notes starts: track 2 goes 4, 7, 0, 2
        // semitones.
        if (k % 4 == 0) {
            double f = root / 2 * std::pow(2.0, scale[(k / 4 + track) % 4] / 12.0);
            m.Tone(t, step * 3.8, f, f, Wave::Triangle, 0.5, step * 2);
        }
        // Steps 0, 4, 8 and 12 get a loud, dull thump, the even steps between them a quieter,
        // brighter tick. With k below 16, track * 64 + k gives each hit its own seed.
        if (k % 2 == 0)
            m.Noise(t, step * 0.3, k % 4 ? 0.15 : 0.3, k % 4 ? 0.6 : 0.1,
                    static_cast<uint32_t>(track * 64 + k));
    }
    return m.Samples(0.8);
}

std::vector<int16_t> CdTrack(int track) {
    std::vector<int16_t> phrase = CdPhrase(track);
    // The table holds milliseconds. WriteCdTracks computes the expected frame count with the same
    // expression, so the two must change together.
    size_t total = static_cast<size_t>(kCdTrackLengths[track]) * kCdRate / 1000;
    std::vector<int16_t> out(total);
    // The last repeat may stop partway through the phrase.
    for (size_t i = 0; i < total; ++i) out[i] = phrase[i % phrase.size()];
    // A short fade at both ends, so one track runs into the next without a click.
    size_t fade = std::min<size_t>(total / 2, kCdRate / 50);
    for (size_t i = 0; i < fade; ++i) {
        // Widened before multiplying, as the product does not fit 16 bits. At i = 0 the first and
        // last samples both become 0.
        out[i] = static_cast<int16_t>(out[i] * static_cast<long>(i) / static_cast<long>(fade));
        out[total - 1 - i] =
            static_cast<int16_t>(out[total - 1 - i] * static_cast<long>(i) / static_cast<long>(fade));
    }
    return out;
}

// The sample format every file of a kind has; frames 0 means any length.
std::function<std::string(const std::vector<uint8_t>&)> WaveCheck(int rate, int bits, bool loop,
                                                                  size_t frames = 0) {
    // Captures by copy, because the returned check outlives this call's parameters.
    return [=](const std::vector<uint8_t>& bytes) -> std::string {
        WaveInfo wave;
        std::string problem = CheckWave(bytes, &wave);
        if (!problem.empty()) return problem;
        // Compared before the length, since a frame count means a duration only at the expected
        // rate.
        if (wave.channels != 1 || wave.rate != rate || wave.bits != bits) return "unexpected sample format";
        if (frames && wave.Frames() != frames) return "length differs from the track table";
        return loop ? CheckLoop(wave) : std::string();
    };
}

} // namespace

// Builds a complete mono file from 16-bit samples. `bits` must be 8 or 16: it sets the header and
// sizes, but the loop writes 16-bit samples for anything other than 8.
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, int rate, int bits) {
    uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
    uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * bytesPerSample;
    plat::ByteWriter out;
    out.Write("RIFF", 4);
    // The size leaves out the first 8 bytes of the file but counts the padding: three 8-bit
    // samples give 36 + 3 + 1 = 40, in a file of 48 bytes.
    out.U32(4 + 8 + 16 + 8 + dataBytes + (dataBytes & 1));
    out.Write("WAVE", 4);
    out.Write("fmt ", 4);
    out.U32(16);
    out.U16(1); // PCM
    out.U16(1); // mono
    out.U32(static_cast<uint32_t>(rate));
    out.U32(static_cast<uint32_t>(rate) * bytesPerSample);
    out.U16(static_cast<uint16_t>(bytesPerSample));
    out.U16(static_cast<uint16_t>(bits));
    out.Write("data", 4);
    // The chunk's own size is without the padding byte.
    out.U32(dataBytes);
    for (int16_t v : samples) {
        // 8-bit WAVE samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128 and
        // 32767 becomes 255.
        if (bits == 8)
            out.U8(static_cast<uint8_t>((v >> 8) + 128));
        else
            out.I16(v);
    }
    if (dataBytes & 1) out.U8(0); // chunks are padded to an even size
    return out.Bytes();
}

void WriteSounds(SampleTree& tree) {
    for (const Effect& e : Effects()) {
        std::string path = std::string("sound\\sfx\\") + e.name + ".wav";
        WriteChecked(
            tree, path,
            [&] {
                // This closure refers to the loop's `e` and `path`, so it must run before the
                // iteration ends.
                Synth m(kSfxRate, e.seconds);
                e.make(m, HashName(path));
                return WaveFile(m.Samples(), kSfxRate, 16);
            },
            WaveCheck(kSfxRate, 16, false));
    }
    for (const LoopEffect& e : LoopEffects()) {
        std::string path = std::string("sound\\sfx\\") + e.name + ".wav";
        WriteChecked(
            tree, path,
            [&] {
                // Half a second, the length for which the cycle counts in LoopEffects were chosen;
                // another length would shift their pitches.
                Loop l(kSfxRate / 2);
                e.make(l, HashName(path));
                return WaveFile(l.Samples(), kSfxRate, 16);
            },
            WaveCheck(kSfxRate, 16, true));
    }
    for (int n = 1; n <= 6; ++n)
        WriteChecked(
            tree, "sound\\sfx\\replay" + std::to_string(n) + ".wav",
            [n] { return WaveFile(ReplayVoice(n), kSfxRate, 16); }, WaveCheck(kSfxRate, 16, false));
}

void WriteCdTracks(SampleTree& tree) {
    // The number indexes kCdTrackLengths directly and names the file, so track 2 becomes
    // track02.wav.
    for (int track = 2; track <= 21; ++track) {
        char name[32];
        std::snprintf(name, sizeof name, "cdaudio\\track%02d.wav", track);
        WriteChecked(
            tree, name, [track] { return WaveFile(CdTrack(track), kCdRate, 8); },
            WaveCheck(kCdRate, 8, false, static_cast<size_t>(kCdTrackLengths[track]) * kCdRate / 1000));
    }
}

} // namespace sampledata
