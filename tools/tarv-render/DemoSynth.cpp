#include "DemoSynth.h"

#include <cmath>
#include <cstdint>

namespace tarv::render
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int stepsPerBar = 16; // sixteenth notes

/** Numerical Recipes' 32-bit LCG: the same noise on every machine. */
class Noise
{
public:
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (static_cast<double> (state) / 2147483648.0 - 1.0);
    }

private:
    std::uint32_t state = 0x2545f491u;
};

struct Mixer
{
    juce::AudioBuffer<float>& out;
    double rate;

    void add (int sample, double value, double pan) // pan 0 left .. 1 right
    {
        if (sample < 0 || sample >= out.getNumSamples())
            return;
        out.addSample (0, sample, static_cast<float> (value * (1.0 - pan)));
        out.addSample (1, sample, static_cast<float> (value * pan));
    }

    int length (double seconds) const { return static_cast<int> (seconds * rate); }
};

/** Sine with a fast downward pitch sweep: the classic 808-style kick. */
void addKick (Mixer& mix, int start)
{
    double phase = 0.0;
    for (int i = 0; i < mix.length (0.45); ++i)
    {
        const double t = i / mix.rate;
        const double frequency = 45.0 + 110.0 * std::exp (-t / 0.03);
        phase += twoPi * frequency / mix.rate;
        mix.add (start + i, 0.9 * std::sin (phase) * std::exp (-t / 0.18), 0.5);
    }
}

/** A pitched body plus high-passed noise for the wires. */
void addSnare (Mixer& mix, int start, Noise& noise)
{
    double previous = 0.0;
    for (int i = 0; i < mix.length (0.3); ++i)
    {
        const double t = i / mix.rate;
        const double body = 0.35 * std::sin (twoPi * 185.0 * t) * std::exp (-t / 0.05);
        const double white = noise.next();
        const double wires = 0.45 * (white - previous) * 0.5 * std::exp (-t / 0.09);
        previous = white;
        mix.add (start + i, body + wires, 0.47);
    }
}

/** First-difference (high-passed) noise with a short decay; open hats ring longer. */
void addHat (Mixer& mix, int start, Noise& noise, double level, double decaySeconds)
{
    double previous = 0.0;
    for (int i = 0; i < mix.length (decaySeconds * 6.0); ++i)
    {
        const double t = i / mix.rate;
        const double white = noise.next();
        mix.add (start + i, level * (white - previous) * 0.5 * std::exp (-t / decaySeconds), 0.62);
        previous = white;
    }
}

/** A saw and a sine an octave down through a one-pole low-pass whose cutoff
    falls after the attack: a plucked sub bass. */
void addBass (Mixer& mix, int start, int numSamples, int midiNote)
{
    const double frequency = 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    const int release = mix.length (0.01);
    double phase = 0.0, lowPass = 0.0;
    for (int i = 0; i < numSamples + release; ++i)
    {
        const double t = i / mix.rate;
        phase += frequency / mix.rate;
        phase -= std::floor (phase);
        const double saw = 2.0 * phase - 1.0;
        const double sub = std::sin (twoPi * phase * 0.5);

        const double cutoff = 180.0 + 1400.0 * std::exp (-t / 0.07);
        lowPass += (1.0 - std::exp (-twoPi * cutoff / mix.rate)) * (saw - lowPass);

        const double attack = std::min (1.0, t / 0.003);
        const double tail = i < numSamples ? 1.0 : 1.0 - static_cast<double> (i - numSamples) / release;
        mix.add (start + i, 0.32 * (0.6 * lowPass + 0.5 * sub) * attack * tail, 0.5);
    }
}

struct BassNote
{
    int step, lengthInSteps, midiNote;
};

// Two bars in E minor, repeated: E1, G1, A1, B1, D2.
constexpr BassNote bassLine[] {
    { 0, 3, 28 },  { 3, 1, 28 },  { 6, 2, 31 },  { 8, 3, 28 },  { 12, 2, 38 }, { 14, 2, 35 },
    { 16, 3, 33 }, { 19, 1, 33 }, { 22, 2, 31 }, { 24, 3, 28 }, { 28, 2, 35 }, { 30, 2, 38 },
};
} // namespace

juce::AudioBuffer<float> synthesiseDemo (double sampleRate)
{
    const double samplesPerStep = sampleRate * 60.0 / demoBpm / 4.0;
    const int totalSteps = demoBars * stepsPerBar;
    const auto stepStart = [samplesPerStep] (int step) { return static_cast<int> (step * samplesPerStep); };

    juce::AudioBuffer<float> buffer (2, stepStart (totalSteps));
    buffer.clear();
    Mixer mix { buffer, sampleRate };
    Noise noise;

    for (int step = 0; step < totalSteps; ++step)
    {
        const int inBar = step % stepsPerBar;
        const int at = stepStart (step);

        // Two-step beat: kick on 1 and the "and" of 3, snare on 2 and 4.
        if (inBar == 0 || inBar == 10)
            addKick (mix, at);
        if (inBar == 4 || inBar == 12)
            addSnare (mix, at, noise);
        if (inBar == 14)
            addHat (mix, at, noise, 0.22, 0.07);
        else
            addHat (mix, at, noise, inBar % 2 == 0 ? 0.2 : 0.11, 0.012);
    }

    for (int bar = 0; bar < demoBars; bar += 2)
        for (const auto& note : bassLine)
        {
            const int first = bar * stepsPerBar + note.step;
            addBass (mix, stepStart (first), stepStart (first + note.lengthInSteps) - stepStart (first), note.midiNote);
        }

    return buffer;
}

} // namespace tarv::render
