#pragma once

#include "DcBlocker.h"
#include "DeferredSilence.h"
#include "EnergyFrame.h"
#include "OutputGlides.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarv
{

/** What the loop engine carries from frame to frame: the record rings and
    their energy frames, the loop and its voice, the smoothers, the DC
    blocker and the fade between loop lengths. Plain data and stages;
    only tarv::Engine writes it. */
struct EngineState
{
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
    OutputGlides glides; // the gate, the mix, the output gain and the decay
    std::array<float, 2> heldVoice {};
    std::vector<float> ringLeft;
    std::vector<float> ringRight;
    DeferredSilence ringSilence; // ring slots that read as +0 until zeroed
    DcBlocker dcBlocker;         // on the chain's output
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
};

} // namespace tarv
