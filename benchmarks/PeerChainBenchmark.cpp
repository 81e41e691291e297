/*
 * Times a fixed chain of filter, tanh shaper, chorus, phaser, crossed echo and reverb. The chain
 * is prepared once, then each block is copied from the programme into one buffer that every stage
 * overwrites in turn, so the order of the calls in process() is the order of the effects. An
 * untimed run-in comes before the measured loop, and both use the same lambda and carry on from
 * the same filter, delay and feeder state.
 */
#include "AudioBenchmarks.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// What a performer would otherwise put on the track: JUCE's own DSP blocks
// at settings comparable to TARV's loopingEveryEffect scenario, on the same
// programme, at 48 kHz stereo in 512-frame blocks with flush-to-zero on.
namespace
{
using namespace tarv::bench;

// Small samples gain a factor of nearly 9 and large ones level off at 1: 0.1 becomes about 0.72.
float driveCurve (float x) { return std::tanh (9.0f * x); } // TARV's drive at 100 %

struct PeerChain
{
    void prepare (double sampleRate, int blockSize)
    {
        const juce::dsp::ProcessSpec stereo { sampleRate, static_cast<juce::uint32> (blockSize), 2 };
        const juce::dsp::ProcessSpec mono { sampleRate, static_cast<juce::uint32> (blockSize), 1 };

        filter.prepare (stereo);
        filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        filter.setCutoffFrequency (2000.0f);
        filter.setResonance (2.53f); // TARV's Q at resonance 0.5

        chorus.prepare (stereo);
        chorus.setRate (0.35f);
        chorus.setCentreDelay (14.0f);
        chorus.setDepth (0.4f); // +-4 ms around 14 ms, as TARV's chorus
        chorus.setFeedback (0.0f);
        chorus.setMix (0.35f);

        phaser.prepare (stereo);
        phaser.setRate (0.35f);
        phaser.setDepth (1.0f);
        phaser.setCentreFrequency (600.0f);
        phaser.setFeedback (0.0f);
        phaser.setMix (0.5f);

        for (auto& line : echo)
        {
            // The maximum has to be set before setDelay(), which is limited to it: 52800 samples
            // at 48 kHz, well above the 12000 asked for below.
            line.setMaximumDelayInSamples (static_cast<int> (1.1 * sampleRate));
            line.prepare (mono);
            line.setDelay (static_cast<float> (30.0 * sampleRate / 120.0)); // an eighth note at 120 BPM
        }

        reverb.prepare (stereo);
        juce::dsp::Reverb::Parameters room;
        room.roomSize = 0.8f;
        room.damping = 0.5f;
        room.wetLevel = 0.35f;
        room.dryLevel = 1.0f;
        room.width = 1.0f;
        reverb.setParameters (room);
    }

    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        // The block refers to the buffer's own samples, so pingPong() can work on the buffer
        // between two stages and the reverb still hears its echoes.
        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::ProcessContextReplacing<float> context (block);
        filter.process (context);
        shaper.process (context);
        chorus.process (context);
        phaser.process (context);
        pingPong (buffer);
        reverb.process (context);
    }

    /** Two delay lines whose feedback crosses over through a tanh. */
    void pingPong (juce::AudioBuffer<float>& buffer) noexcept
    {
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Both lines are read before either is written, so each side's feedback takes the
            // other's output from the same frame.
            const float dL = echo[0].popSample (0);
            const float dR = echo[1].popSample (0);
            // The input goes in before the echo is added to it below; otherwise a line would also
            // feed back into itself. The tanh keeps what is stored within +-1, however loud the
            // input.
            echo[0].pushSample (0, std::tanh (left[i] + 0.38f * dR));
            echo[1].pushSample (0, std::tanh (right[i] + 0.38f * dL));
            left[i] += 0.5f * dL;
            right[i] += 0.5f * dR;
        }
    }

    juce::dsp::StateVariableTPTFilter<float> filter;
    juce::dsp::WaveShaper<float> shaper { driveCurve };
    juce::dsp::Chorus<float> chorus;
    juce::dsp::Phaser<float> phaser;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 2> echo;
    juce::dsp::Reverb reverb;
};

void peerChainEveryEffect (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const Programme programme (benchRate);
    BlockFeeder feeder (programme, benchBlock);
    juce::AudioBuffer<float> buffer (2, benchBlock);
    PeerChain chain;
    chain.prepare (benchRate, benchBlock);

    auto block = [&]
    {
        // advance() is enough here, since next() would add a second copy to the timed work. The
        // refill is needed because process() has overwritten the buffer.
        feeder.advance();
        buffer.copyFrom (0, 0, feeder.programmeLeft(), benchBlock);
        buffer.copyFrom (1, 0, feeder.programmeRight(), benchBlock);
        chain.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    };

    // 120000 / 512 gives 234 whole blocks, ten times the echo's 0.25 s, so the lines are full when
    // timing starts.
    for (int i = 0; i < static_cast<int> (2.5 * benchRate) / benchBlock; ++i)
        block(); // the same run-in as TARV's looping scenarios

    for (auto _ : state)
        block();
    reportFrames (state, state.iterations() * benchBlock, benchRate);
}
} // namespace

BENCHMARK (peerChainEveryEffect)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
