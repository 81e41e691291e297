/*
 * Drives the processor block by block through ProcessorRig and checks what reaches the engine,
 * what comes out and what is published afterwards. A test sets parameters, runs blocks, then reads
 * the engine state or the buffer. Order matters: a capture press counts only after a block that
 * saw capture off, and preparation or a reset makes it wait for such a block again. Unless a test
 * says otherwise the rate is 48 kHz and the tempo 120 BPM, so one beat is 24000 samples.
 */
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tarv::test;
using tarv::Param;

constexpr int beat = 24000; // one beat at 120 BPM and 48 kHz (500 ms)
constexpr int fiveMs = 240; // at 48 kHz

struct NoteCase
{
    float start, end; // raw choice indices, possibly outside 0..7 or fractional
    int initialLength, minimumLength;
};

TEST (BlockDriver, NoteLengthIndicesAreTruncatedAndClamped)
{
    // Index i is 4 / 2^i beats of 24000 samples.
    const NoteCase cases[] {
        { 2.0f, 6.0f, 24000, 1500 },                               // the defaults "1/4" and "1/64"
        { 0.0f, 7.0f, 96000, 750 },                                // "1 bar" = 4 beats, "1/128" = 1/32 beat
        { 7.0f, 7.0f, 750, 750 },       { 9.0f, 12.0f, 750, 750 }, // above 7: as 7
        { -3.0f, -1.0f, 96000, 96000 },                            // below 0: as 0
        { 2.9f, 6.99f, 24000, 1500 },                              // truncated, not rounded
        { 2.0f, 0.0f, 24000, 24000 }, // a minimum above the initial length is limited to it
    };
    // Index 2.9 becomes 2, which is 4 / 4 = 1 beat or 24000 samples; rounding to 3 would give
    // 12000. Likewise 6.99 becomes 6, which is 1/16 beat or 1500 samples.
    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.setRaw (Param::initialLength, c.start);
        rig.setRaw (Param::minimumLength, c.end);
        rig.pressCapture();
        ASSERT_TRUE (rig.engine().state().looping);
        EXPECT_EQ (rig.engine().state().initialLength, c.initialLength) << c.start;
        EXPECT_EQ (rig.engine().state().minimumLength, c.minimumLength) << c.end;
    }
}

TEST (BlockDriver, SwitchesFollowTheTreesValueNotTheParametersOwn)
{
    // A switch keeps a host's normalised value as it comes; the parameter
    // tree's value snaps it to 0 or 1. Just below one half they disagree:
    // 0.49999997 + 0.5 rounds to 1 in float, so the tree holds 1 while the
    // switch's get() says off. The block driver reads the tree's value.
    ProcessorRig rig;
    // A block with capture off comes first, since a fresh processor ignores a capture until it has
    // seen one.
    rig.set ("capture", 0.0f);
    rig.run (0);
    auto* capture = dynamic_cast<juce::AudioParameterBool*> (rig.processor.parameterState().getParameter ("capture"));
    ASSERT_NE (capture, nullptr);
    capture->setValueNotifyingHost (std::nextafter (0.5f, 0.0f));
    ASSERT_FALSE (capture->get());
    ASSERT_EQ (rig.processor.parameterState().getRawParameterValue ("capture")->load(), 1.0f);

    rig.run (0);
    EXPECT_TRUE (rig.engine().state().looping);
}

TEST (BlockDriver, OutputDecibelsBecomeAGainFromTheFirstSample)
{
    struct Case
    {
        float decibels, gain;
    };
    const Case cases[] {
        { 0.0f, 1.0f },
        { -24.0f, 0.0630957f }, // 10^(-24/20)
        { 6.0f, 1.9952623f },   // 10^(6/20)
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.set ("output", c.decibels);
        // The gain has to be right at sample 0, so a fresh engine must start at its target instead
        // of gliding there from unity.
        const auto& out = rig.run (64, 1.0f);
        if (c.decibels == 0.0f)
        {
            // The comparison is exact: at 0 dB the audio must pass unchanged, not just nearly so.
            EXPECT_EQ (out.getSample (0, 0), 1.0f) << "exactly unity at 0 dB";
        }
        EXPECT_NEAR (out.getSample (0, 0), c.gain, 1.0e-6f) << c.decibels;
        EXPECT_NEAR (out.getSample (1, 63), c.gain, 1.0e-6f) << c.decibels;
    }

    // Raw values the parameter never holds: -100 dB and below, or NaN, mean silence.
    for (const float raw : { -100.0f, -150.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        ProcessorRig rig;
        rig.setRaw (Param::output, raw);
        EXPECT_EQ (rig.run (16, 1.0f).getSample (0, 15), 0.0f) << raw;
    }
}

TEST (BlockDriver, OutputGainGlidesOverAboutFiveMilliseconds)
{
    ProcessorRig rig;
    // This block settles the gain at unity. Without it the new value would apply from the first
    // sample, as in the test above, and there would be no glide to see.
    rig.run (512, 1.0f);
    rig.set ("output", -24.0f);
    const auto& out = rig.run (4800, 1.0f); // 100 ms
    const float target = 0.0630957f;

    EXPECT_LT (out.getSample (0, 0), 1.0f);
    // One sample of a 240-sample time constant covers about 1/240 of the 0.937 step, which leaves
    // the gain near 0.996.
    EXPECT_GT (out.getSample (0, 0), 0.99f) << "no jump";
    for (int i = 1; i < 4800; ++i)
        ASSERT_LE (out.getSample (0, i), out.getSample (0, i - 1)) << i;
    // One time constant (5 ms): 1/e of the step remains.
    EXPECT_NEAR (out.getSample (0, fiveMs - 1), target + (1.0f - target) * std::exp (-1.0f), 0.003f);
    // 4800 samples are 20 time constants, so what remains of the step is far below the tolerance.
    EXPECT_NEAR (out.getSample (0, 4799), target, 1.0e-4f);
}

// How much the host tells: no play head set, a play head that gives no position, a position
// without a tempo, or a position with one.
enum class Head
{
    none,
    nothing,
    withoutTempo,
    tempo
};

// One row of the tempo table. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. hostBpm is given to the play head even in rows where it is not
// reported.
struct TempoCase
{
    const char* name;
    bool followHost;
    Head head;
    double hostBpm;
    float manualBpm;
    float published;
};

class HostTempo : public testing::TestWithParam<TempoCase>
{
};

TEST_P (HostTempo, IsPublishedAfterTheBlock)
{
    const auto c = GetParam();
    ProcessorRig rig;
    FixedPlayHead playHead;
    playHead.bpm = c.hostBpm;
    playHead.report = c.head == Head::tempo          ? FixedPlayHead::Report::tempo
                      : c.head == Head::withoutTempo ? FixedPlayHead::Report::positionWithoutTempo
                                                     : FixedPlayHead::Report::nothing;
    if (c.head != Head::none)
        rig.processor.setPlayHead (&playHead);
    rig.set ("host", c.followHost ? 1.0f : 0.0f);
    rig.set ("tempo", c.manualBpm);

    rig.run (256);
    EXPECT_EQ (rig.processor.publishedTempo(), c.published);
    // The play head is declared after the rig and so destroyed before it; detaching it keeps the
    // processor from holding a dangling pointer.
    rig.processor.setPlayHead (nullptr);
}

constexpr double hostNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double hostInf = std::numeric_limits<double>::infinity();

// Host 90, manual 100 and the fallback 120 all differ, so the published number shows which source
// won. Finite host tempos are limited to 30 to 300. NaN and infinity give 120, neither the manual
// tempo nor the upper limit.
INSTANTIATE_TEST_SUITE_P (Table, HostTempo,
                          testing::Values (TempoCase { "hostTempo", true, Head::tempo, 90.0, 100.0f, 90.0f },
                                           TempoCase { "noTempoInThePosition", true, Head::withoutTempo, 90.0, 100.0f,
                                                       100.0f },
                                           TempoCase { "noPosition", true, Head::nothing, 90.0, 100.0f, 100.0f },
                                           TempoCase { "noPlayHead", true, Head::none, 90.0, 100.0f, 100.0f },
                                           TempoCase { "aboveRange", true, Head::tempo, 500.0, 100.0f, 300.0f },
                                           TempoCase { "belowRange", true, Head::tempo, 12.0, 100.0f, 30.0f },
                                           TempoCase { "notANumber", true, Head::tempo, hostNaN, 100.0f, 120.0f },
                                           TempoCase { "infinite", true, Head::tempo, hostInf, 100.0f, 120.0f },
                                           TempoCase { "hostOff", false, Head::tempo, 90.0, 100.0f, 100.0f }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (BlockDriver, HostTempoSetsTheLoopLength)
{
    ProcessorRig rig;
    FixedPlayHead playHead;
    // 60 / 90 s is 666.667 ms, or 32000 samples; the 120 BPM used without a host tempo would give
    // 24000.
    playHead.bpm = 90.0;
    rig.processor.setPlayHead (&playHead);
    rig.pressCapture();

    EXPECT_EQ (rig.engine().state().initialLength, 32000); // one beat at 90 BPM and 48 kHz
    EXPECT_NEAR (rig.processor.publishedLoopMs(), 666.667f, 0.001f);
    rig.processor.setPlayHead (nullptr);
}

TEST (BlockDriver, PublishesTheLoopLengthWhileALoopPlays)
{
    ProcessorRig rig;
    rig.run (beat, 0.25f);
    EXPECT_EQ (rig.processor.publishedLoopMs(), 0.0f) << "no loop yet";

    rig.pressCapture();
    EXPECT_EQ (rig.processor.publishedLoopMs(), 500.0f) << "one beat at 120 BPM";

    // Half way is measured in ratio, not in samples: 6000 is a quarter of the initial 24000 and
    // four times the minimum of 1500.
    rig.set ("tighten", 50.0f); // 6000 samples
    rig.run (512);
    EXPECT_EQ (rig.processor.publishedLoopMs(), 125.0f);

    rig.set ("capture", 0.0f);
    // 512 samples are about 10.7 ms, so the loop has ended before the block does.
    rig.run (512); // the gate closes within 5 ms
    EXPECT_FALSE (rig.engine().state().looping);
    EXPECT_EQ (rig.processor.publishedLoopMs(), 0.0f) << "no loop after the release";
}

TEST (BlockDriver, PublishedLengthFollowsTheSweepInSteps)
{
    ProcessorRig rig;
    // With manual mode off the length moves by itself from the initial to the minimum length.
    rig.set ("manualMode", 0.0f);
    rig.run (beat, 0.25f);
    rig.pressCapture();

    std::vector<float> lengths { rig.processor.publishedLoopMs() };
    // The division gives 468 blocks, just under 5 s.
    for (int block = 0; block < 5 * 48000 / 512; ++block) // 5 s, longer than the 4 s sweep
    {
        rig.run (512);
        // Only changes are stored, so neighbouring entries differ and the last check can demand
        // that each is strictly shorter.
        if (rig.processor.publishedLoopMs() != lengths.back())
            lengths.push_back (rig.processor.publishedLoopMs());
    }

    EXPECT_EQ (lengths.front(), 500.0f);
    EXPECT_EQ (lengths.back(), 31.25f) << "1/16 beat";
    // Plain halving from 500 to 31.25 ms would pass through exactly five lengths, so more than
    // five shows finer steps.
    EXPECT_GT (lengths.size(), 5u);
    for (std::size_t i = 1; i < lengths.size(); ++i)
        EXPECT_LT (lengths[i], lengths[i - 1]);
}

TEST (BlockDriver, LoopLengthUsesTheHostsRateEvenWhenTheEngineClampsIt)
{
    // Prepared at 4000 Hz the engine runs at 8000 Hz, so one beat is 4000
    // engine samples; they are published against the host's 4000 Hz.
    ProcessorRig rig (4000.0);
    rig.pressCapture();
    EXPECT_EQ (rig.engine().state().initialLength, 4000);
    // 4000 samples last one second at the host's 4000 Hz; measured against the engine's 8000 Hz
    // they would come out as 500 ms.
    EXPECT_EQ (rig.processor.publishedLoopMs(), 1000.0f);
}

TEST (CaptureRearm, ACaptureAlreadyOnAfterPreparationStartsNothing)
{
    ProcessorRig rig;
    rig.set ("capture", 1.0f);
    for (int block = 0; block < 4; ++block)
        rig.run (512, 0.25f);
    EXPECT_FALSE (rig.engine().state().looping);
    EXPECT_TRUE (rig.isCaptureBlocked());

    rig.set ("capture", 0.0f);
    rig.run (512, 0.25f);
    EXPECT_FALSE (rig.isCaptureBlocked());
    rig.set ("capture", 1.0f);
    rig.run (512, 0.25f);
    EXPECT_TRUE (rig.engine().state().looping) << "off for a block, then on";

    // Held on over further blocks: the same loop keeps playing.
    rig.run (512, 0.25f);
    rig.run (512, 0.25f);
    // The press block and the two held ones make 1536 samples. A loop restarted by the held switch
    // would stand at an earlier position.
    EXPECT_EQ (rig.engine().state().playPosition, 3 * 512);
}

TEST (CaptureRearm, AResetStopsTheLoopAndBlocksCaptureAgain)
{
    ProcessorRig rig;
    rig.run (beat, 0.25f);
    rig.pressCapture();
    rig.run (512);
    ASSERT_TRUE (rig.engine().state().looping);

    rig.requestReset(); // as a state restore requests it
    // A single sample is enough to show that the reset is carried out at the start of the block.
    rig.run (1);
    EXPECT_FALSE (rig.engine().state().looping) << "stops at once, without a fade";
    EXPECT_FALSE (rig.isResetPending());
    EXPECT_TRUE (rig.isCaptureBlocked());

    for (int block = 0; block < 3; ++block)
        rig.run (512);
    EXPECT_FALSE (rig.engine().state().looping) << "capture is still on from before the reset";

    // Capture is still on here, so the press has to pass through an off state before it can start
    // a loop.
    rig.pressCapture();
    EXPECT_TRUE (rig.engine().state().looping);
}

TEST (ProcessorPrepare, PreparingWhileALoopPlaysEndsItAndForgetsTheOldAudio)
{
    ProcessorRig rig;
    rig.run (2 * beat, 0.5f);
    rig.pressCapture();
    rig.run (512);
    ASSERT_TRUE (rig.engine().state().looping);

    rig.processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (rig.engine().state().looping);

    rig.run (4800, 0.5f); // 100 ms after preparation
    rig.pressCapture();
    const auto& e = rig.engine();
    // The loop covers the beat before the press, but just 4800 of its 24000 samples were recorded
    // since preparation. The first 19200 must be silent; audio from before would read 0.5. The
    // modulo follows the loop across the end of the ring.
    for (int i = 0; i < beat - 4800; ++i)
        ASSERT_EQ (e.state().ringLeft[static_cast<std::size_t> ((e.state().loopStart + i) % e.state().capacity)], 0.0f)
            << i;
    EXPECT_EQ (e.state().ringLeft[static_cast<std::size_t> ((e.state().loopStart + beat - 1) % e.state().capacity)],
               0.5f);
}

TEST (BlockDriver, ABufferWithoutChannelsIsLeftAlone)
{
    ProcessorRig rig;
    rig.set ("host", 0.0f);
    rig.set ("tempo", 100.0f);
    rig.set ("capture", 1.0f);

    // The buffer has a length but no channels, so a driver that looked at the sample count alone
    // would go on to process it.
    juce::AudioBuffer<float> empty (0, 256);
    rig.processor.processBlock (empty, rig.midi);

    EXPECT_TRUE (rig.isResetPending()) << "the reset waits for a block with channels";
    // The manual tempo is already 100, so a block that was not skipped would have published that.
    EXPECT_EQ (rig.processor.publishedTempo(), 120.0f) << "nothing published";
    EXPECT_EQ (rig.engine().state().totalRecorded, 0u);
    EXPECT_TRUE (rig.engine().state().snapSmoothers);

    // Also while a loop plays: the published length stays and the loop does not move.
    rig.set ("capture", 0.0f);
    // This block has channels, so it carries out the pending reset and, with capture off, lets the
    // next press count.
    rig.run (beat, 0.25f);
    rig.set ("capture", 1.0f);
    rig.run (0);
    ASSERT_EQ (rig.processor.publishedLoopMs(), 600.0f); // one beat at 100 BPM
    rig.processor.processBlock (empty, rig.midi);
    EXPECT_EQ (rig.processor.publishedLoopMs(), 600.0f);
    // Had the 256 samples of the empty buffer been counted, the position would have moved.
    EXPECT_EQ (rig.engine().state().playPosition, 0);
}

TEST (BlockDriver, AZeroSampleBlockSeesACapturePress)
{
    ProcessorRig rig;
    rig.run (beat, 0.25f);
    rig.run (0);
    rig.set ("capture", 1.0f);
    // Hosts may send a block without samples just to pass on parameter changes, so the press must
    // start the loop although no audio is processed.
    rig.run (0);
    EXPECT_TRUE (rig.engine().state().looping);
    EXPECT_EQ (rig.processor.publishedLoopMs(), 500.0f);
}

TEST (BlockDriver, MonoCarriesTheRightHandResult)
{
    // Both rigs must get the same changes in the same order, with the channel count as the one
    // difference; then each mono sample has to equal the right one of the stereo pair exactly.
    ProcessorRig stereo, mono;
    for (auto* rig : { &stereo, &mono })
        rig->set ("mix", 0.5f);

    // Different material per block, then a capture, a tighten move and a release.
    const auto step = [&] (int n, float value)
    {
        const auto& s = stereo.run (n, value, 2);
        const auto& m = mono.run (n, value, 1);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (m.getSample (0, i), s.getSample (1, i)) << i;
    };
    // The level steps from -0.3 to 0.3 over seven blocks. 60 blocks are 30720 samples, more than
    // one beat, so the loop is filled with varied material.
    for (int block = 0; block < 60; ++block)
        step (512, 0.1f * static_cast<float> (block % 7) - 0.3f);
    for (auto* rig : { &stereo, &mono })
        rig->pressCapture();
    for (int block = 0; block < 30; ++block)
        step (512, 0.2f);
    for (auto* rig : { &stereo, &mono })
    {
        rig->set ("tighten", 40.0f);
        rig->set ("crush", 0.5f);
    }
    for (int block = 0; block < 30; ++block)
        step (512, -0.1f);
    for (auto* rig : { &stereo, &mono })
        rig->set ("capture", 0.0f);
    // At about 85 ms this block spans the closing gate and the dry signal after it.
    step (4096, 0.3f);
}

TEST (BlockDriver, NonFiniteInputComesOutFiniteAndCountsAsZero)
{
    ProcessorRig rig;
    auto& buffer = rig.buffer;
    buffer.setSize (2, 4);
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 0.5f };
    // The buffer is filled by hand because rig.run takes one value for the whole block.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            buffer.setSample (c, i, bad[i]);
    rig.processor.processBlock (buffer, rig.midi);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (buffer.getSample (c, i), 0.0f) << c << " " << i;
        EXPECT_EQ (buffer.getSample (c, 3), 0.5f);
    }
    // The infinity stood at sample 1. The recording must hold zero there as well, or a later loop
    // would play it back.
    EXPECT_EQ (rig.engine().state().ringLeft[1], 0.0f);
}

TEST (BlockDriver, ChannelsBeyondTheSecondAreNotTouched)
{
    ProcessorRig rig;
    rig.set ("output", -6.0f);
    const auto& out = rig.run (64, 0.75f, 3);
    // -6 dB is a gain of about 0.501, so 0.75 becomes about 0.376, while the third channel must
    // keep its exact value.
    EXPECT_LT (out.getSample (1, 10), 0.5f) << "the first two are processed";
    EXPECT_EQ (out.getSample (2, 10), 0.75f);
}
} // namespace
