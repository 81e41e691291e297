#pragma once

#include "Settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarv
{

/** The stereo effects chain that every frame of the loop voice passes:
    per channel a state-variable filter, drive, chorus and phaser, then a
    tempo-synchronised ping-pong delay and an eight-line feedback delay
    network room on the pair.

    prepare() allocates, reset() clears, beginBlock() takes the block's
    controls and process() runs once per sample frame without allocating. */
class Effects
{
public:
    struct Controls
    {
        float cutoff = 20000.0f;
        float drive = 0.0f;
        float chorus = 0.0f;
        float phaser = 0.0f;
        float delay = 0.0f;
        float room = 0.0f;
        float resonance = 0.0f;
        float roomTone = 0.5f;
    };

    static constexpr int numRoomLines = 8;
    static constexpr int numDiffusers = 4;

    /** Line lengths in seconds; each line holds floor(rate * t) + 1 samples. */
    static constexpr std::array<double, numRoomLines> roomLineSeconds { 0.0311, 0.0373, 0.0419, 0.0437,
                                                                        0.0479, 0.0533, 0.0593, 0.0677 };
    static constexpr std::array<double, numDiffusers> diffuserSeconds { 0.0047, 0.0073, 0.0113, 0.0179 };

    void prepare (double newSampleRate);
    void reset();
    void beginBlock (const Settings& settings) noexcept;
    void process (std::array<float, 2>& frame) noexcept;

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

    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    double echoDelay = 12000.0;
    float smoothing = 0.002f;
    Controls target;
    Controls current;
    std::array<float, 3> filterMix { 1.0f, 0.0f, 0.0f };
    std::array<float, 3> filterMixTarget { 1.0f, 0.0f, 0.0f };
    std::array<float, numRoomLines> roomGain {};
    std::array<float, numRoomLines> roomGainTarget {};
    std::array<std::vector<float>, 2> echoLine;
    std::array<std::vector<float>, 2> chorusLine;
    std::array<std::vector<float>, numRoomLines> roomLine;
    std::array<std::vector<float>, numDiffusers> diffuserLine;
    std::array<std::uint64_t, numDiffusers> diffuserPos {};
    std::uint64_t echoPos = 0;
    std::uint64_t chorusPos = 0;
    std::array<std::uint64_t, numRoomLines> roomPos {};
    std::array<float, numRoomLines> roomDamp {};
    std::array<double, 2> svfBand {};
    std::array<double, 2> svfLow {};
    std::array<std::array<float, 4>, 2> phaserState {};

private:
    struct FilterCoefficients
    {
        double damping = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    };

    /** The states of the recursions: filter, phaser stages, room damping. */
    struct RecursionStates
    {
        std::array<double, 2> band {}, low {};
        std::array<std::array<float, 4>, 2> phaser {};
        std::array<float, numRoomLines> damp {};
    };

    enum class Silence
    {
        none,
        zero, // every slot and state +0
        fixedPoint // settled controls, uniform lines, recursions standing still
    };

    // Every line in one list: echo left and right, chorus left and right,
    // the four diffusers, the eight room lines.
    static constexpr int numLines = 2 + 2 + numDiffusers + numRoomLines;
    using LineWrites = std::array<float, numLines>;

    // The frame itself (Effects.cpp); a zero input frame also reports to the
    // silence detection what it wrote.
    template <bool zeroInput>
    void processFrame (std::array<float, 2>& frame) noexcept;
    template <bool zeroInput>
    void processRoom (std::array<float, 2>& frame, LineWrites& writes) noexcept;

    // Controls and the coefficients derived from them (glides and room gains
    // in EffectsControls.cpp, the per-frame rest in Effects.cpp).
    void glideControls() noexcept;
    void advanceOscillator() noexcept;
    const FilterCoefficients& filterCoefficients() noexcept;
    float driveNormaliser (float driveGain) noexcept;
    float roomDampingCoefficient() noexcept;
    void updateRoomGainTargets (float roomTime) noexcept;

    // Silence (EffectsSilence.cpp).
    RecursionStates recursionStates() const noexcept;
    void setRecursionStates (const RecursionStates& states) noexcept;
    void noteZeroFrame (const LineWrites& writes, bool watched, const RecursionStates& before, std::uint32_t phaserInputs,
                        const std::array<float, 2>& output) noexcept;
    void enterSilence (Silence kind, int period) noexcept;

    // The glides leave every value unchanged until a target or the
    // coefficient changes (controls written from outside meanwhile stay
    // where they were put until then).
    bool glidesSettled = false;

    Silence silence = Silence::none;
    // The cycle that a silent chain repeats: one frame or two, each with its
    // output and the recursion states it leaves; silentNext comes next.
    std::array<std::array<float, 2>, 2> silentOutputs {};
    std::array<RecursionStates, 2> silentStates {};
    int silentPeriod = 1;
    int silentNext = 0;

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

    // Pure functions of the smoothed controls and the rate, remembered
    // together with the bits of their inputs: the same bits in give the same
    // coefficients out, so only a change of an input costs a tan, tanh, pow
    // or exp.
    bool filterKnown = false;
    double filterRate = 0.0;
    float filterCutoff = 0.0f, filterResonance = 0.0f;
    FilterCoefficients filter;

    bool driveKnown = false;
    float driveGainKey = 0.0f, driveNormValue = 1.0f;

    bool dampingKnown = false;
    double dampingRate = 0.0;
    float dampingTone = 0.0f, dampingValue = 0.0f;

    bool roomGainsKnown = false;
    double roomGainsRate = 0.0;
    float roomGainsTime = 0.0f;

    bool smoothingKnown = false;
    double smoothingRate = 0.0;
    double oscillatorStep = 0.35 / 48000.0; // per frame, in cycles
};

} // namespace tarv
