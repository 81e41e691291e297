#include "StateReader.h"
#include "TarvProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
const juce::Identifier paramTag { "PARAM" };
const juce::Identifier idKey { "id" };
const juce::Identifier valueKey { "value" };
const juce::Identifier captureKey { "capture" };
const juce::Identifier uiScaleKey { "uiScale" };

/** Children are matched by their "id" text alone; the tag is not looked at. */
bool carries (const juce::ValueTree& child, const char* id) { return child.getProperty (idKey).toString() == id; }

/** A captured loop is audio, which the state never holds. */
void forceCaptureOff (juce::ValueTree& state)
{
    for (auto child : state)
        if (carries (child, tarv::idOf (tarv::Param::capture)))
            child.setProperty (valueKey, 0.0, nullptr);
}

bool anyChildCarries (const juce::ValueTree& state, const char* id)
{
    for (const auto& child : state)
        if (carries (child, id))
            return true;
    return false;
}

void appendParam (juce::ValueTree& state, const char* id, double value)
{
    juce::ValueTree child (paramTag);
    child.setProperty (idKey, juce::String (id), nullptr);
    child.setProperty (valueKey, value, nullptr);
    state.appendChild (child, nullptr);
}

/** Parameters that older versions did not save, with the values that
    reproduce how those versions sounded. */
void fillInMissingParameters (juce::ValueTree& state)
{
    using tarv::idOf;
    using tarv::Param;

    const std::pair<Param, double> added[] {
        { Param::filterMode, 0.0 }, // "Low-pass"
        { Param::resonance, 0.0 },  { Param::roomTime, 1.8 }, { Param::roomTone, 0.5 }, { Param::decay, 100.0 },
    };

    for (const auto& [param, value] : added)
        if (! anyChildCarries (state, idOf (param)))
            appendParam (state, idOf (param), value);

    // Before manual control existed the loop always swept. The tree takes
    // the last child per ID, so the appended "tighten" beats an older one.
    if (! anyChildCarries (state, idOf (Param::manualMode)))
    {
        appendParam (state, idOf (Param::manualMode), 0.0);
        appendParam (state, idOf (Param::tighten), 0.0);
    }
}

/** JUCE 7.0.5's replaceState gives a parameter that no child carries an
    empty child and so sets it to its default. Such a parameter keeps its
    current value instead: it gets a child holding that value, in the
    parameter tree's own (ascending ID) order. */
void keepParametersThatNoChildCarries (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    auto ids = tarv::parameterIds;
    std::sort (ids.begin(), ids.end(), [] (const char* a, const char* b) { return std::strcmp (a, b) < 0; });

    for (const char* id : ids)
        if (! anyChildCarries (state, id))
            appendParam (state, id, static_cast<double> (parameters.getRawParameterValue (id)->load()));
}

/** The parameters clamp any number into their range except NaN, which
    passes through snapping and clamping and would reach the audio thread.
    A "nan" text counts as 0, like any other text that is not a number. A
    NaN that a host put into a parameter, which a save writes or a restore
    keeps, becomes the value that sounds as the NaN did (JUCE's number
    formatting is undefined for it). */
void replaceNanValues (juce::ValueTree& state)
{
    for (auto child : state)
    {
        const auto* value = child.getPropertyPointer (valueKey);
        if (value == nullptr || ! std::isnan (static_cast<double> (*value)))
            continue;

        for (std::size_t i = 0; i < tarv::parameterIds.size(); ++i)
        {
            if (carries (child, tarv::parameterIds[i]))
            {
                const auto replacement = value->isString() ? 0.0 : tarv::parameterTable[i].inPlaceOfNan;
                child.setProperty (valueKey, replacement, nullptr);
                break;
            }
        }
    }
}

bool carriesAParameter (const juce::ValueTree& child)
{
    return std::any_of (tarv::parameterIds.begin(), tarv::parameterIds.end(),
                        [&child] (const char* id) { return carries (child, id); });
}

/** The length of the longest text that a save can write from this tree,
    whatever values its parameters and the window's scale take: the numbers
    that a save rewrites are reckoned at their longest, everything else as
    the framework's writer writes it (escaped characters included). */
std::size_t longestSavedTextBytes (const juce::ValueTree& state)
{
    const auto longestNumber = juce::String::repeatedString ("0", tarv::longestNumberTextBytes);

    auto probe = state.createCopy();
    probe.setProperty (captureKey, longestNumber, nullptr);
    probe.setProperty (uiScaleKey, longestNumber, nullptr);
    for (auto child : probe)
        if (carriesAParameter (child))
            child.setProperty (valueKey, longestNumber, nullptr);

    const auto xml = probe.createXml();
    if (xml == nullptr)
        return 0; // a save would write nothing either

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    // The envelope's header and the zero after the text.
    return blob.getSize() - static_cast<std::size_t> (tarv::stateBlobHeaderBytes) - 1;
}

/** "uiScale" as a number, 0.9 when absent or not finite, kept to the sizes
    the editor offers. Text that is not a number reads as 0. */
float restoredUiScale (const juce::ValueTree& state)
{
    const auto scale = static_cast<double> (state.getProperty (uiScaleKey, 0.9));
    if (! std::isfinite (scale))
        return 0.9f;
    return static_cast<float> (juce::jlimit (0.6, 1.25, scale));
}
} // namespace

void TarvProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    state.setProperty (captureKey, false, nullptr);
    state.setProperty (uiScaleKey, static_cast<double> (uiScale()), nullptr);
    forceCaptureOff (state);
    replaceNanValues (state);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarvProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The root must carry the tree's own tag; identifiers compare exactly,
    // case included.
    auto state = tarv::readStateTree (data, sizeInBytes);
    if (! state.hasType (parameters.state.getType()))
        return;

    fillInMissingParameters (state);
    keepParametersThatNoChildCarries (state, parameters);

    // Unknown content stays and is saved again, so the cap holds what the
    // next save can write, not only the text read: a state that restores
    // always saves one that restores.
    if (longestSavedTextBytes (state) > tarv::maxStateTextBytes)
        return;

    forceCaptureOff (state);
    replaceNanValues (state);

    storedUiScale.exchange (restoredUiScale (state));
    parameters.replaceState (state);

    // After replaceState, so the block that resets already reads the
    // restored values.
    resetPending.exchange (true);
}
