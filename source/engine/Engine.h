#pragma once

#include "BitCrush.h"
#include "Effects.h"
#include "EngineState.h"
#include "Settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarv
{
namespace test
{
struct EngineProbe;
}

/** The loop engine: records the last 16 seconds into two rings with 5 ms
    energy frames, freezes a region on capture, aligns it to the first loud
    frame, repeats it with an edge fade, decay envelope and bit crush, runs
    the repeats through the effects chain and mixes them with the dry input.

    The bit crush, the output glides and the DC blocker are stages of
    their own; process() runs them and the effects chain a chunk of up to
    Effects::chunkLength frames at a time. Its carried state sits in the
    private EngineState base; state() shows it
    read-only. prepare() is the only place that allocates. */
class Engine : private EngineState
{
public:
    void prepare (double newSampleRate);
    void reset();

    /** Processes numSamples frames in place. left and right may be the same
        pointer (mono): each frame's left result is written first, then the
        right result over it. */
    void process (float* left, float* right, int numSamples, const Settings& settings) noexcept;

    /** A read-only view of everything the engine carries from frame to
        frame, for the block driver and for tests. */
    const EngineState& state() const noexcept { return *this; }
    const Effects& effects() const noexcept { return effectsChain; }

private:
    friend struct test::EngineProbe;

    struct BlockConstants;
    struct Chunk;

    Effects effectsChain;
    BitCrush crush; // of the loop voice

    // Recording, capture and release (EngineRecording.cpp)
    /** Records numFrames frames a stretch at a time and keeps the energy
        frames: stretchKernel (first, ringLeftAt, ringRightAt, count, sum)
        stores the source's frames first.. into the ring slots given and
        returns sum with their energy terms added. */
    template <typename Stretch>
    void recordWith (int numFrames, Stretch&& stretchKernel) noexcept;
    void recordFrames (const float* inLeft, const float* inRight, int numFrames) noexcept;
    void passThroughWhileRecording (float* left, float* right, int numSamples) noexcept;
    void startCapture (const Settings& settings, double samplesPerBeat, double tighten) noexcept;
    void alignToOnset (int valid) noexcept;
    void endLoop() noexcept;

    // Loop length and loop voice (EngineLoop.cpp)
    int lengthFor (double fraction) const noexcept;
    int sweepLength() const noexcept;
    double progress() const noexcept;
    void loopStep (const Settings& settings, const BlockConstants& block) noexcept;
    void computeVoice (const BlockConstants& block) noexcept;

    /** Edge gain, envelope and ring slot of one position of a cycle; the
        same for both channels. */
    struct CyclePoint
    {
        float edgeGain = 0.0f;
        float envelope = 0.0f;
        std::size_t slot = 0;
    };
    CyclePoint cyclePoint (int position, int length, float decayRate, int edgeFadeLength) const noexcept;

    // The block and its chunks (Engine.cpp)
    void takeGlideTargets (BlockConstants& block, const Settings& settings) noexcept;
    void followCapture (BlockConstants& block, const Settings& settings) noexcept;
    int tightenedLength (double tighten) noexcept;
    void computeBlockConstants (BlockConstants& block, const Settings& settings) noexcept;
    void choosePath (BlockConstants& block, const Settings& settings) const noexcept;
    bool blockerStandsStill() const noexcept;
    /** The whole of an idle block: the input recorded and passed through,
        the silent chain's positions moved on. */
    void runIdleBlock (float* left, float* right, int numSamples) noexcept;
    void processChunk (Chunk& chunk, float* left, float* right, const Settings& settings,
                       const BlockConstants& block) noexcept;
    int voiceChunk (Chunk& chunk, const float* left, const float* right, const Settings& settings,
                    const BlockConstants& block) noexcept;
    void wetChunk (Chunk& chunk, const BlockConstants& block) noexcept;

    // Block coefficients remembered with the bits of their inputs.
    double smoothingRate = 0.0;
    float smoothingValue = 0.0f;
    bool smoothingKnown = false;
    double tightenKey = 0.0;
    int tightenInitial = 0, tightenMinimum = 0, tightenLength = 0;
    bool tightenKnown = false;

    // Whether the last block ran idle (no loop, the glides and the DC
    // blocker standing still, a silent chain), and with which settings.
    bool lastBlockIdle = false;
    Settings lastIdleSettings;
};

} // namespace tarv
