/*
 * Renders a performance through the VST3 or the LV2 plug-in and returns the output blocks joined
 * into one vector per channel. Both renderers walk the same blocks with a running frame count,
 * which selects the input and sets the transport position, and both send a block's changes at its
 * first frame. They differ in the parameter values: LV2 takes plain units, whereas VST3 needs
 * normalised ones. A failed VST3 step throws, so a rendering is not returned half done.
 */
#include "Renderers.h"

#include "Vst3ParameterId.h"
#include "Vst3Strings.h"
#include "Vst3TestHost.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <map>
#include <stdexcept>

namespace lv2test
{
using namespace Steinberg;

namespace
{
void append (Rendering& rendering, const std::vector<std::vector<float>>& block)
{
    // The first block creates the channels; later blocks must have the same channel count, or the
    // resize would drop or add channels midway.
    rendering.resize (block.size());
    for (std::size_t c = 0; c < block.size(); ++c)
        rendering[c].insert (rendering[c].end(), block[c].begin(), block[c].end());
}

void check (tresult result, const char* what)
{
    // Any result but kResultTrue is a failure here, including kResultFalse.
    if (result != kResultTrue)
        throw std::runtime_error (std::string (what) + " failed with " + std::to_string (result));
}

/** The normalised value a VST3 host sends for a plain value. */
Vst::ParamValue normalised (vst3host::Vst3Instance& instance, const std::map<Vst::ParamID, int>& stepCounts,
                            const Change& change)
{
    // An ID that the controller does not list makes at() throw instead of passing for a continuous
    // parameter with 0 steps.
    const auto id = vst3IdOf (change.id.c_str());
    const auto steps = stepCounts.at (id);
    // A choice's index is divided by its step count: with 4 steps, index 1 becomes 0.25.
    if (steps > 0)
        return change.value / steps;

    // A continuous value goes to the controller as text, so the plug-in's own conversion maps it
    // to the normalised range and no copy of that mapping is needed here. The exact text keeps the
    // float from being rounded on the way.
    Vst::String128 text {};
    vst3host::copyToString128 (exactText (change.value).c_str(), text);
    Vst::ParamValue value = 0.0;
    check (instance.controller().getParamValueByString (id, text, value), "getParamValueByString");
    return value;
}
} // namespace

Rendering renderThroughVst3 (const std::string& bundlePath, const Performance& performance)
{
    vst3host::Vst3TestHost host (bundlePath);
    const auto instance = host.createInstance();
    check (instance->setBusArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), "setBusArrangements");
    check (instance->setupProcessing (performance.sampleRate, performance.maxBlockLength), "setupProcessing");
    check (instance->activate(), "activate");

    // Step counts are gathered once, before the first block, as each change needs one to choose
    // its conversion.
    std::map<Vst::ParamID, int> stepCounts;
    for (const auto& info : instance->parameters())
        stepCounts[info.id] = info.stepCount;

    Rendering rendering;
    std::int64_t frame = 0;
    for (const auto& block : performance.blocks)
    {
        vst3host::ParameterChanges changes;
        for (const auto& change : block.changes)
            changes.add (vst3IdOf (change.id.c_str()), normalised (*instance, stepCounts, change), 0);
        // The context and the changes are passed by address, so they have to live until process
        // returns.
        const auto context = vst3host::makePlayingContext (performance.sampleRate, block.tempo, frame);

        vst3host::Channels output;
        check (instance->process (inputBlock (frame, block.numFrames, performance.sampleRate), output,
                                  { &context, &changes }),
               "process");
        append (rendering, output);
        frame += block.numFrames;
    }
    return rendering;
}

Rendering renderThroughLv2 (lv2host::Lv2TestHost& host, const Performance& performance)
{
    // A new instance for each rendering keeps loops, effect tails and settings of an earlier one
    // out of the result.
    const auto instance = host.createInstance (performance.sampleRate, performance.maxBlockLength);

    Rendering rendering;
    std::int64_t frame = 0;
    for (const auto& block : performance.blocks)
    {
        std::vector<lv2host::ParameterValue> values;
        for (const auto& change : block.changes)
            values.push_back ({ host.parameterUri (change.id), change.value });

        lv2host::Channels output;
        instance->process (inputBlock (frame, block.numFrames, performance.sampleRate), output, values,
                           lv2host::Transport { block.tempo, frame });
        append (rendering, output);
        // Advanced after the block is played, so the input and the transport above both refer to
        // the block's first frame.
        frame += block.numFrames;
    }
    return rendering;
}
} // namespace lv2test
