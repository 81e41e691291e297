#pragma once

// The audio path as first written: the straightforward computation of the
// loop engine and its effects chain, kept verbatim (only the namespace
// differs) so that BitExactRenderTests can prove that every speed-up of
// tarv::Engine and tarv::Effects leaves each output sample and each state
// unchanged. Change it only together with a deliberate change of the sound.

#include "engine/Settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarv::reference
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
    /** Diffusers and the feedback delay network; the last step of process(). */
    void processRoom (std::array<float, 2>& frame) noexcept;
};

} // namespace tarv::reference
