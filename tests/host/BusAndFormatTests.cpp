#include "TarvBundle.h"
#include "Vst3Strings.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/vstspeaker.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
class TarvBuses : public TarvBundle
{
protected:
    std::unique_ptr<vst3host::Vst3Instance> instance = host.createInstance();
};
} // namespace

TEST_F (TarvBuses, OneStereoAudioBusEachWayAndNoEventBuses)
{
    auto& component = instance->component();

    ASSERT_EQ (component.getBusCount (kAudio, kInput), 1);
    ASSERT_EQ (component.getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (component.getBusCount (kEvent, kInput), 0);
    EXPECT_EQ (component.getBusCount (kEvent, kOutput), 0);

    for (const auto& [direction, name] : { std::pair { kInput, "Input" }, std::pair { kOutput, "Output" } })
    {
        BusInfo info {};
        ASSERT_EQ (component.getBusInfo (kAudio, direction, 0, info), kResultTrue);
        EXPECT_EQ (vst3host::toUtf8 (info.name), name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, kMain);
        EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive));
        EXPECT_EQ (instance->busArrangement (direction), SpeakerArr::kStereo);
    }
}

TEST_F (TarvBuses, ProcessesThirtyTwoBitFloatOnly)
{
    auto& processor = instance->processor();

    EXPECT_EQ (processor.canProcessSampleSize (kSample32), kResultTrue);
    EXPECT_EQ (processor.canProcessSampleSize (kSample64), kResultFalse);

    EXPECT_EQ (instance->setupProcessing (48000.0, 512, kSample64), kResultFalse);
    EXPECT_EQ (instance->setupProcessing (48000.0, 512, kSample32), kResultTrue);
}

TEST_F (TarvBuses, TailIsInfinite)
{
    // The framework's component starts with a 44.1 kHz setup of its own, so
    // the infinite tail shows even before the host's setupProcessing.
    EXPECT_EQ (instance->processor().getTailSamples(), kInfiniteTail);

    ASSERT_EQ (instance->setupProcessing (48000.0, 512), kResultTrue);
    EXPECT_EQ (instance->processor().getTailSamples(), 0xFFFFFFFFu); // kInfiniteTail: all 32 bits set
}

TEST_F (TarvBuses, AsksForTheWholeProcessContext)
{
    const auto requirements = instance->componentInterface<IProcessContextRequirements>();
    ASSERT_TRUE (requirements);

    // All eleven flags, from kNeedSystemTime (bit 0) to kNeedTransportState (bit 10).
    EXPECT_EQ (requirements->getProcessContextRequirements(), 0x7FFu);
}

TEST (TarvBusArrangements, EqualMonoOrStereoOnBothSidesOnly)
{
    struct Case
    {
        const char* name;
        SpeakerArrangement input, output;
        tresult result;
        SpeakerArrangement inputAfter, outputAfter; // what getBusArrangement reports afterwards
    };

    // After a refusal the framework moves to the nearest layout that the
    // plug-in accepts. It adapts the input bus first and the output bus
    // last, so the requested output wins and the input follows it; 5.1
    // matches neither accepted layout, and the default stays.
    const Case cases[] = {
        { "stereo to stereo", SpeakerArr::kStereo, SpeakerArr::kStereo, kResultTrue, SpeakerArr::kStereo,
          SpeakerArr::kStereo },
        { "mono to mono", SpeakerArr::kMono, SpeakerArr::kMono, kResultTrue, SpeakerArr::kMono, SpeakerArr::kMono },
        { "mono to stereo", SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse, SpeakerArr::kStereo,
          SpeakerArr::kStereo },
        { "stereo to mono", SpeakerArr::kStereo, SpeakerArr::kMono, kResultFalse, SpeakerArr::kMono,
          SpeakerArr::kMono },
        { "5.1 to 5.1", SpeakerArr::k51, SpeakerArr::k51, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo },
    };

    vst3host::Vst3TestHost host (tarvBundlePath());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto instance = host.createInstance();

        EXPECT_EQ (instance->setBusArrangements (c.input, c.output), c.result);
        EXPECT_EQ (instance->busArrangement (kInput), c.inputAfter);
        EXPECT_EQ (instance->busArrangement (kOutput), c.outputAfter);
    }
}
