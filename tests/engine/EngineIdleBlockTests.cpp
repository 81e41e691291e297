#include "EngineRig.h"
#include "ReferenceEngine.h"
#include "SameState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// An idle block (no loop, glides and DC blocker standing still, silent chain)
// with the settings of the idle block before it skips the block's decisions.
// Whatever changes between idle blocks must still reach the engine exactly as
// it reaches the straightforward reference engine, bit for bit.
namespace
{
using namespace tarv::test;

/** The optimised engine and the reference engine, fed the same blocks of
    a two-tone programme, or of silence. */
class TwoEngines
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 64;

    TwoEngines()
    {
        fast->prepare (sampleRate);
        plain->prepare (sampleRate);
    }

    void silentInput() noexcept { level = 0.0; }

    /** Plays blocks with the given settings; every output sample, and every
        state at the end, must match. */
    void play (int blocks, const tarv::Settings& settings)
    {
        for (int b = 0; b < blocks && ! testing::Test::HasFailure(); ++b)
            playBlock (settings);
        expectSameState();
    }

    /** Plays until the engine has run idle for a few blocks; false if it
        never does within ten seconds. */
    bool playUntilIdle (const tarv::Settings& settings)
    {
        int idleBlocks = 0;
        for (long frame = 0; frame < static_cast<long> (10.0 * sampleRate) && idleBlocks < 4; frame += blockSize)
        {
            playBlock (settings);
            idleBlocks = (! fast->state().looping && fast->effects().isSilent()) ? idleBlocks + 1 : 0;
        }
        expectSameState();
        return idleBlocks == 4;
    }

    void reset()
    {
        fast->reset();
        plain->reset();
    }

    const tarv::EngineState& state() const noexcept { return fast->state(); }

private:
    void playBlock (const tarv::Settings& settings)
    {
        std::vector<float> fastLeft (blockSize), fastRight (blockSize);
        for (std::size_t i = 0; i < fastLeft.size(); ++i, ++clock)
        {
            const double t = static_cast<double> (clock) / sampleRate;
            fastLeft[i] = static_cast<float> (level * std::sin (twoPi * 220.0 * t));
            fastRight[i] = static_cast<float> (level * std::sin (twoPi * 330.0 * t));
        }
        auto plainLeft = fastLeft, plainRight = fastRight;
        fast->process (fastLeft.data(), fastRight.data(), blockSize, settings);
        plain->process (plainLeft.data(), plainRight.data(), blockSize, settings);

        for (std::size_t i = 0; i < fastLeft.size(); ++i)
            ASSERT_TRUE (SameState::sameValue (fastLeft[i], plainLeft[i])
                         && SameState::sameValue (fastRight[i], plainRight[i]))
                << "output differs at frame " << clock - blockSize + static_cast<long> (i);
    }

    void expectSameState() const
    {
        const auto difference = SameState::firstDifference (*fast, *plain);
        EXPECT_TRUE (difference.empty()) << difference << " differs after frame " << clock;
    }

    std::unique_ptr<tarv::Engine> fast = std::make_unique<tarv::Engine>();
    std::unique_ptr<tarv::reference::Engine> plain = std::make_unique<tarv::reference::Engine>();
    double level = 0.3;
    long clock = 0;
};

struct ControlChange
{
    const char* name;
    std::function<void (tarv::Settings&)> apply;
};

std::ostream& operator<< (std::ostream& out, const ControlChange& c) { return out << c.name; }

class IdleBlocks : public testing::TestWithParam<ControlChange>
{
};

// Every field of the settings, changed while the engine idles: its effect
// shows at once (gain, mix, capture) or only in the loop that a capture
// starts a few blocks later (the chain's controls glide on while it is
// silent, the tempo moves the echo).
TEST_P (IdleBlocks, TakeAControlThatChangesAsTheReferenceEngineDoes)
{
    TwoEngines engines;
    tarv::Settings settings;
    ASSERT_TRUE (engines.playUntilIdle (settings));

    GetParam().apply (settings);
    engines.play (4, settings);

    auto capturing = settings;
    capturing.capture = true;
    engines.play (200, capturing);
    engines.play (200, settings);
}

INSTANTIATE_TEST_SUITE_P (
    EveryControl, IdleBlocks,
    testing::Values (ControlChange { "capture", [] (tarv::Settings& s) { s.capture = true; } },
                     ControlChange { "bpm", [] (tarv::Settings& s) { s.bpm = 90.0; } },
                     ControlChange { "initialBeats", [] (tarv::Settings& s) { s.initialBeats = 0.5; } },
                     ControlChange { "minimumBeats", [] (tarv::Settings& s) { s.minimumBeats = 0.25; } },
                     ControlChange { "sweepBeats", [] (tarv::Settings& s) { s.sweepBeats = 2.0; } },
                     ControlChange { "mix", [] (tarv::Settings& s) { s.mix = 0.5f; } },
                     ControlChange { "crush", [] (tarv::Settings& s) { s.crush = 0.5f; } },
                     ControlChange { "outputGain", [] (tarv::Settings& s) { s.outputGain = 0.5f; } },
                     ControlChange { "cutoffHz", [] (tarv::Settings& s) { s.cutoffHz = 800.0f; } },
                     ControlChange { "drive", [] (tarv::Settings& s) { s.drive = 0.8f; } },
                     ControlChange { "chorus", [] (tarv::Settings& s) { s.chorus = 0.7f; } },
                     ControlChange { "phaser", [] (tarv::Settings& s) { s.phaser = 0.7f; } },
                     ControlChange { "delay", [] (tarv::Settings& s) { s.delay = 0.6f; } },
                     ControlChange { "roomMix", [] (tarv::Settings& s) { s.roomMix = 0.6f; } },
                     ControlChange { "filterMode", [] (tarv::Settings& s) { s.filterMode = 1; } },
                     ControlChange { "resonance", [] (tarv::Settings& s) { s.resonance = 0.7f; } },
                     ControlChange { "roomTime", [] (tarv::Settings& s) { s.roomTime = 3.0f; } },
                     ControlChange { "roomTone", [] (tarv::Settings& s) { s.roomTone = 0.2f; } },
                     ControlChange { "manualMode", [] (tarv::Settings& s) { s.manualMode = true; } },
                     ControlChange { "tighten", [] (tarv::Settings& s) { s.tighten = 0.5f; } },
                     ControlChange { "decay", [] (tarv::Settings& s) { s.decay = 0.3f; } }),
    [] (const testing::TestParamInfo<ControlChange>& info) { return std::string (info.param.name); });

// A reset between two idle blocks with the same settings: the glides start
// at the settings' values again and the chain is no longer known silent.
TEST (IdleBlocks, StartAfreshAfterAReset)
{
    TwoEngines engines;
    tarv::Settings settings;
    settings.outputGain = 0.5f;
    settings.mix = 0.5f;
    ASSERT_TRUE (engines.playUntilIdle (settings));
    engines.reset();
    engines.play (50, settings);
}

// A capture of a region longer than what was recorded leaves the rest of
// it to be zeroed over the following blocks, idle ones included, always
// ahead of the recorder.
TEST (IdleBlocks, GoOnClearingARegionThatACaptureLeft)
{
    TwoEngines engines;
    engines.silentInput();
    tarv::Settings settings;
    settings.bpm = 30.0;
    settings.initialBeats = 8.0; // 16 s, the whole ring
    ASSERT_TRUE (engines.playUntilIdle (settings));

    auto capturing = settings;
    capturing.capture = true;
    engines.play (2, capturing);
    ASSERT_TRUE (engines.playUntilIdle (settings));
    engines.play (400, settings);
}

} // namespace
