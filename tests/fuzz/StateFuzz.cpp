// Fuzzes TarvProcessor::setStateInformation with arbitrary blobs.
//
// Properties, for every input:
// - no crash, no sanitizer report, no hang (libFuzzer's -timeout);
// - a blob without copyXmlToBinary's envelope (8 bytes or fewer, another
//   magic word, a length field of 0 or less) is refused;
// - a refused blob changes nothing: parameters, uiScale, no reset request;
// - a blob is taken exactly when the state reader finds a "TARV_STATE"
//   element in it (the inputs are far too short for a save of one to reach
//   the size cap, even with every character escaped), and then capture is off, uiScale is finite within
//   0.6..1.25, every parameter is finite within its range, and saving and
//   restoring that state into a new instance reproduces every value bit for
//   bit;
// - every tree the reader builds keeps to its depth limit, and what the
//   framework's writer makes of it reads back as the same tree.

#include "FuzzSupport.h"
#include "processor/StateReader.h"
#include "processor/TarvProcessor.h"
#include "support/ProcessorProbe.h"
#include "support/RawParameterValue.h"
#include "support/ProcessorSnapshot.h"
#include "support/StateBlob.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tarv::fuzz::require;
using tarv::test::envelope;
using tarv::test::ProcessorProbe;

using Snapshot = tarv::test::ProcessorSnapshot;

/** A processor away from its defaults, so that any change shows. */
void setUp (TarvProcessor& processor)
{
    const std::pair<const char*, float> values[] { { "mix", 0.3f },        { "tempo", 97.0f },   { "crush", 0.6f },
                                                   { "manualMode", 0.0f }, { "tighten", 12.0f }, { "decay", 40.0f },
                                                   { "filterMode", 2.0f }, { "roomTime", 4.0f } };
    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.parameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.setUiScale (0.77f);
}

int depthOf (const juce::ValueTree& root)
{
    int deepest = 0;
    std::vector<std::pair<juce::ValueTree, int>> pending { { root, 1 } };
    while (! pending.empty())
    {
        const auto [tree, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);
        for (const auto& child : tree)
            pending.push_back ({ child, depth + 1 });
    }
    return deepest;
}

bool hasEnvelope (const std::uint8_t* data, std::size_t size)
{
    return size > 8 && juce::ByteOrder::littleEndianInt (data) == tarv::stateBlobMagic
           && static_cast<int> (juce::ByteOrder::littleEndianInt (data + 4)) > 0;
}

void checkTree (const juce::ValueTree& tree)
{
    require (depthOf (tree) <= tarv::maxStateXmlDepth, "the reader built too deep a tree");

    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), written);
    const auto again = tarv::readStateTree (written.getData(), static_cast<int> (written.getSize()));
    require (again.isEquivalentTo (tree), "what the framework wrote of a tree did not read back as that tree");
}

void checkRestoredState (TarvProcessor& processor)
{
    require (tarv::test::rawValue (processor, tarv::Param::capture).load() == 0.0f, "capture on after a restore");

    const float scale = processor.uiScale();
    require (std::isfinite (scale) && scale >= 0.6f && scale <= 1.25f, "uiScale outside 0.6..1.25");

    for (std::size_t i = 0; i < tarv::parameterIds.size(); ++i)
    {
        const auto* parameter =
            dynamic_cast<juce::RangedAudioParameter*> (processor.parameterState().getParameter (tarv::parameterIds[i]));
        require (parameter != nullptr, "a parameter is missing");
        const auto& range = parameter->getNormalisableRange();
        const float value = tarv::test::rawValue (processor, i).load();
        require (std::isfinite (value) && value >= range.start && value <= range.end, "a parameter outside its range");
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    TarvProcessor second;
    second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    require (ProcessorProbe::isResetPending (second), "a restored state saved a blob that restore refuses");
    const Snapshot first (processor), again (second);
    require (std::memcmp (first.values.data(), again.values.data(), sizeof (first.values)) == 0,
             "save and restore changed a value");
    require (first.uiScale == again.uiScale, "save and restore changed uiScale");
}
} // namespace

void tarv::fuzz::writeSeeds (const juce::File& dir)
{
    const auto randomSeed = [&dir] (const juce::String& name, const juce::MemoryBlock& blob)
    { writeSeed (dir, name, blob.getData(), blob.getSize()); };

    TarvProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    randomSeed ("default-state", saved);

    setUp (processor);
    saved.reset();
    processor.getStateInformation (saved);
    randomSeed ("used-state", saved);

    const std::string header = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    randomSeed ("older-state",
                envelope (header
                          + R"(<TARV_STATE capture="1" uiScale="2.0"><PARAM id="mix" value="0.5"/>)"
                            R"(<PARAM id="tighten" value="40"/><PARAM id="start" value="3"/></TARV_STATE>)"));
    randomSeed ("odd-values",
                envelope (header
                          + R"(<TARV_STATE uiScale="nan"><PARAM id="tempo" value="1e999"/>)"
                            R"(<PARAM id="mix" value="nan"/><PARAM id="decay" value="-inf"/><PARAM id="host"/>)"
                            R"(<PARAM id="mix" value=" 0.25x"/><OTHER id="crush" value="abc"/></TARV_STATE>)"));
    randomSeed ("markup",
                envelope (header
                          + "<!-- c --><?pi?>"
                            "<TARV_STATE a='&amp;&#60;&#x3e;&#233;' uiScale=\"1\"><!-- c --><![CDATA[ <x> ]]>text"
                            "<N><N><PARAM id=\"mix\" value=\"0.1\"/></N></N></TARV_STATE>"));
    randomSeed ("doctype", envelope (header
                                     + "<!DOCTYPE TARV_STATE [<!ENTITY e \"x\">]>"
                                       "<TARV_STATE uiScale=\"&e;\"><PARAM id=\"mix\" value=\"0.1\"/></TARV_STATE>"));
    randomSeed ("foreign",
                envelope (header + R"(<OTHER_PLUGIN version="3"><PARAM id="mix" value="0"/></OTHER_PLUGIN>)"));
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    TarvProcessor processor;
    setUp (processor);
    const Snapshot before (processor);

    processor.setStateInformation (data, static_cast<int> (size));
    const bool restored = ProcessorProbe::isResetPending (processor);

    const auto tree = tarv::readStateTree (data, static_cast<int> (size));
    require (restored == tree.hasType ("TARV_STATE"), "taken without a TARV_STATE element, or refused with one");
    require (hasEnvelope (data, size) || ! tree.isValid(), "read without copyXmlToBinary's envelope");

    if (tree.isValid())
        checkTree (tree);

    if (restored)
        checkRestoredState (processor);
    else
        require (Snapshot (processor).sameBits (before), "a refused blob changed something");

    return 0;
}
