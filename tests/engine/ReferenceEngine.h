#pragma once

// The audio path as first written: the straightforward computation of the
// loop engine and its effects chain, kept verbatim (only the namespace
// differs) so that BitExactRenderTests can prove that every speed-up of
// tarv::Engine and tarv::Effects leaves each output sample and each state
// unchanged. Change it only together with a deliberate change of the sound.

#include "ReferenceEffects.h"
#include "engine/EnergyFrame.h"
#include "engine/Settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarv::reference
{

/** The loop engine: records the last 16 seconds into two rings with 5 ms
    energy frames, freezes a region on capture, aligns it to the first loud
    frame, repeats it with an edge fade, decay envelope and bit crush, runs
    the repeats through the effects chain and mixes them with the dry input.

    A plain class with public state so that the block driver can read the
    loop length and tests can look inside. prepare() is the only place that
    allocates. */
class Engine
{
public:
    void prepare (double newSampleRate);
    void reset();

    /** Processes numSamples frames in place. left and right may be the same
        pointer (mono): each frame's left result is written first, then the
        right result over it. */
    void process (float* left, float* right, int numSamples, const Settings& settings) noexcept;

    double sampleRate = 48000.0;
    double sweepClock = 0.0;
    double sweepSamples = 1.0;
    int capacity = 0;
    int writeIndex = 0;
    int recordedCount = 0;
    int loopStart = 0;
    int loopLength = 0;
    int initialLength = 0;
    int minimumLength = 0;
    int playPosition = 0;
    int holdCounter = 0;
    bool looping = false;
    bool previousCapture = false;
    bool snapSmoothers = true;
    float gate = 0.0f;
    float smoothedMix = 1.0f;
    float smoothedGain = 1.0f;
    float smoothedDecay = 1.0f;
    std::array<float, 2> heldVoice {};
    std::vector<float> ringLeft;
    std::vector<float> ringRight;
    Effects effects;
    std::array<float, 2> dcInput {};
    std::array<float, 2> dcOutput {};
    float dcCoefficient = 0.998f;
    std::vector<EnergyFrame> frames;
    std::uint64_t totalRecorded = 0;
    int frameLength = 1;
    int frameSlot = 0;
    int frameFill = 0;
    int frameStart = 0;
    int onsetOffset = 0;
    double frameEnergySum = 0.0;
    int fadeOldLength = 1;
    int fadeOldPosition = 0;
    int fadeRemaining = 0;
    int fadeTotal = 1;
    bool manualActive = false;

private:
    struct BlockConstants;

    // Recording, capture and release (EngineRecording.cpp)
    void recordFrame (float inLeft, float inRight) noexcept;
    void startCapture (const Settings& settings, double samplesPerBeat, double tighten) noexcept;
    void alignToOnset (int valid) noexcept;
    void endLoop() noexcept;

    // Loop length and loop voice (EngineLoop.cpp)
    int lengthFor (double fraction) const noexcept;
    int sweepLength() const noexcept;
    double progress() const noexcept;
    void loopStep (const Settings& settings, const BlockConstants& block) noexcept;
    void computeVoice (const BlockConstants& block) noexcept;
    float cycleSample (const std::vector<float>& ring, int position, int length, float decayRate,
                       int edgeFadeLength) const noexcept;
};

} // namespace tarv::reference
