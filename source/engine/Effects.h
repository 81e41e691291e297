#pragma once

#include "Chorus.h"
#include "FeedbackDelayNetworkRoom.h"
#include "Phaser.h"
#include "PingPongDelay.h"
#include "Settings.h"
#include "SmoothedControls.h"
#include "StateVariableFilter.h"
#include "TanhDrive.h"

#include <array>
#include <cstdint>

namespace tarv
{
namespace test
{
struct EffectsProbe;
}

/** The stereo effects chain that every frame of the loop voice passes, in
    this order: the state-variable filter, drive, chorus and phaser on each
    channel, then the ping-pong delay and the feedback-delay-network room
    on the pair. Each stage is a class of its own; this one composes them,
    glides their controls and finds out when a silent chain needs no
    computing.

    prepare() allocates, reset() clears, beginBlock() takes the block's
    controls and process() runs a frame, or a run of frames, without
    allocating. */
class Effects
{
public:
    using Controls = SmoothedControls::Values;

    static constexpr int numRoomLines = FeedbackDelayNetworkRoom::numLines;
    static constexpr int numDiffusers = FeedbackDelayNetworkRoom::numDiffusers;

    void prepare (double newSampleRate);
    void reset();
    void beginBlock (const Settings& settings) noexcept;
    using Frame = std::array<float, 2>;
    static constexpr int chunkLength = 64;

    void process (Frame& frame) noexcept { process (&frame, 1); }

    /** numFrames frames in place, exactly as that many calls of the
        one-frame process() would give them. Up to chunkLength frames at a
        time, what depends on no sample (the oscillator's sines, the
        phaser's coefficients) is worked out first, and runs of frames that
        the silence watch does not need frame by frame pass the chain one
        stage at a time. */
    void process (Frame* frames, int numFrames) noexcept;

    /** True when the next frames of (+0, +0) input need no computing. Either
        every slot of every line and every state holds +0, so the chain puts
        out (+0, +0) whatever its controls do; or the controls are settled,
        every line holds one value throughout, and the recursions have been
        seen to repeat themselves every frame or every second frame (decays
        stall, or flip sign, once their steps underflow under flush-to-zero),
        so every further frame repeats that cycle. Only process() itself
        finds this out, counting from the last reset(), so lines or states
        written from outside before a frame are never taken for silence;
        while the chain is silent, nothing but prepare(), reset() and
        process() may write its lines and states. */
    bool isSilent() const noexcept;

    /** While isSilent(): the output of the n-th of the next (+0, +0) frames,
        counting from 0. */
    const std::array<float, 2>& silentOutput (int n) const noexcept
    {
        // A one-frame cycle keeps its frame in both entries.
        return silentOutputs[static_cast<std::size_t> ((silentNext + n) & 1)];
    }

    /** numFrames frames of (+0, +0) input while isSilent(): moves the glides,
        the oscillator and every position exactly as that many calls of
        process() would, without computing the frames themselves. */
    void skipSilentFrames (int numFrames) noexcept;

    /** The stages, in the order a frame passes them. */
    struct Stages
    {
        SmoothedControls controls;
        ModulationOscillator oscillator;
        StateVariableFilter filter;
        TanhDrive drive;
        Chorus chorus;
        Phaser phaser;
        PingPongDelay delay;
        FeedbackDelayNetworkRoom room;
    };

    /** A read-only view of every stage. */
    const Stages& stages() const noexcept { return chain; }
    double sampleRate() const noexcept { return rate; }

private:
    friend struct test::EffectsProbe;

    /** The states of the recursions: filter, phaser stages, room damping. */
    struct RecursionStates
    {
        StateVariableFilter::State filter;
        Phaser::State phaser {};
        FeedbackDelayNetworkRoom::State damp {};
    };

    enum class Silence
    {
        none,
        zero,      // every slot and state +0
        fixedPoint // settled controls, uniform lines, recursions standing still
    };

    // Every line in one list: echo left and right, chorus left and right,
    // the four diffusers, the eight room lines.
    static constexpr int numLines = 2 + 2 + numDiffusers + numRoomLines;
    using LineWrites = std::array<float, numLines>;

    /** What the oscillator steers in each frame of a chunk. */
    struct Modulation
    {
        std::array<double, chunkLength> phase {};
        std::array<std::array<double, 2>, chunkLength> chorusSine {};
        std::array<Phaser::Coefficients, chunkLength> allpass {};
    };

    int processChunk (Frame* frames, int numFrames) noexcept;
    void computeModulation (int numFrames) noexcept;
    void processFrame (Frame& frame, int index) noexcept;
    void runStages (Frame* frames, int first, int end) noexcept;
    void glideControls() noexcept;

    // Silence (EffectsSilence.cpp).
    LineWrites lastWrites() const noexcept;
    RecursionStates recursionStates() const noexcept;
    void setRecursionStates (const RecursionStates& states) noexcept;
    void noteZeroFrame (bool watched, const RecursionStates& before, std::uint32_t phaserInputs,
                        const std::array<float, 2>& output) noexcept;
    void forgetZeroFrames() noexcept { lineRunsCounting = linesUniform = previousQualified = false; }
    void enterSilence (Silence kind, int period) noexcept;

    double rate = 48000.0;
    Stages chain;
    Modulation modulation;

    // The glides leave every value unchanged until a target or the
    // coefficient changes.
    bool glidesSettled = false;

    Silence silence = Silence::none;
    // The cycle that a silent chain repeats: one frame or two, each with its
    // output and the recursion states it leaves; silentNext comes next.
    std::array<std::array<float, 2>, 2> silentOutputs {};
    std::array<RecursionStates, 2> silentStates {};
    int silentPeriod = 1;
    int silentNext = 0;

    // The recursion states at the start of the last watched frame; a
    // member, not a local, so that unwatched frames do not clear it.
    RecursionStates watchedStart;

    // The last zero frame that met every condition of a cycle: its starting
    // states and its output, for a cycle of two frames.
    bool previousQualified = false;
    RecursionStates previousStart;
    std::array<float, 2> previousOutput {};

    // Per line, during zero-input frames: the bits last written and how many
    // frames in a row wrote them. A run as long as the line means every slot
    // holds that value.
    std::array<std::uint32_t, numLines> lineValue {};
    std::array<std::uint64_t, numLines> lineRun {};
    std::array<std::uint64_t, numLines> trackedLength {};
    bool lineRunsCounting = false;
    bool linesUniform = false;
};

} // namespace tarv
