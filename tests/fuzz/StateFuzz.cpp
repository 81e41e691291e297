// Fuzzes TarvProcessor::setStateInformation with arbitrary blobs.
//
// Properties, for every input:
// - no crash, no sanitizer report, no hang (libFuzzer's -timeout);
// - a blob without copyXmlToBinary's envelope (8 bytes or fewer, another
//   magic word, a length field of 0 or less) is refused;
// - a refused blob changes nothing: parameters, uiScale, no reset request;
// - a blob is taken exactly when it holds a "TARV_STATE" element, and then
//   capture is off, uiScale is finite within 0.6..1.25, every parameter is
//   finite within its range, and saving and restoring that state into a new
//   instance reproduces every value bit for bit;
// - the text check before JUCE's parser keeps to the parser: what it lets
//   through never nests deeper than its limit, and where it expects the
//   parser to fail on plain ASCII without entities, the parser does fail.

#include "FuzzSupport.h"
#include "processor/StateBlobReader.h"
#include "processor/TarvProcessor.h"
#include "support/RawParameterValue.h"
#include "support/ProcessorSnapshot.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tarv::fuzz::require;

constexpr juce::uint32 blobMagic = 0x21324356; // copyXmlToBinary's header word

using Snapshot = tarv::test::ProcessorSnapshot;

/** A processor away from its defaults, so that any change shows. */
void setUp (TarvProcessor& processor)
{
    const std::pair<const char*, float> values[] { { "mix", 0.3f }, { "tempo", 97.0f }, { "crush", 0.6f },
                                                   { "manualMode", 0.0f }, { "tighten", 12.0f }, { "decay", 40.0f },
                                                   { "filterMode", 2.0f }, { "roomTime", 4.0f } };
    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.parameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.setUiScale (0.77f);
}

int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);
        for (const auto* child : element->getChildIterator())
            pending.push_back ({ child, depth + 1 });
    }
    return deepest;
}

bool hasEnvelope (const std::uint8_t* data, std::size_t size)
{
    return size > 8 && juce::ByteOrder::littleEndianInt (data) == blobMagic
        && static_cast<int> (juce::ByteOrder::littleEndianInt (data + 4)) > 0;
}

/** The text as getXmlFromBinary cuts it. */
std::string textOf (const std::uint8_t* data, std::size_t size)
{
    const auto declared = static_cast<std::size_t> (juce::ByteOrder::littleEndianInt (data + 4));
    return std::string (reinterpret_cast<const char*> (data + 8), std::min (size - 8, declared));
}

/** Printable ASCII with tab, LF and CR, no entity, no processing
    instruction but a leading header (JUCE 7.0.5's parser can loop for ever
    on one inside an element, even after an error), and short enough that
    its recursion is safe whatever the nesting. */
bool parserIsSafeOn (const std::string& text)
{
    if (text.size() > 2048)
        return false;
    const auto firstInstruction = text.find ("<?");
    if (firstInstruction != std::string::npos
        && (text.find_first_not_of (" \t\r\n") != firstInstruction || text.find ("<?", firstInstruction + 2) != std::string::npos))
        return false;
    for (const char c : text)
        if (c == '&' || ! ((c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n' || c == '\r'))
            return false;
    return true;
}

void checkTextCheck (const std::string& text)
{
    const auto verdict = tarv::checkStateXmlText (text.data(), text.size());

    if (verdict == tarv::StateTextVerdict::readable)
    {
        if (const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))))
            require (depthOf (*xml) <= tarv::maxStateXmlDepth, "the text check let too deep a document through");
    }
    else if (verdict == tarv::StateTextVerdict::parserFails && parserIsSafeOn (text))
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
        require (xml == nullptr, "the text check expected the parser to fail, and it read an element");
    }
}

void checkRestoredState (TarvProcessor& processor)
{
    require (tarv::test::rawValue (processor, tarv::Param::capture).load() == 0.0f,
             "capture on after a restore");

    const float scale = processor.uiScale();
    require (std::isfinite (scale) && scale >= 0.6f && scale <= 1.25f, "uiScale outside 0.6..1.25");

    for (std::size_t i = 0; i < tarv::parameterIds.size(); ++i)
    {
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.parameterState().getParameter (tarv::parameterIds[i]));
        require (parameter != nullptr, "a parameter is missing");
        const auto& range = parameter->getNormalisableRange();
        const float value = tarv::test::rawValue (processor, i).load();
        require (std::isfinite (value) && value >= range.start && value <= range.end, "a parameter outside its range");
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    TarvProcessor second;
    second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    require (second.isResetPending(), "a restored state saved a blob that restore refuses");
    const Snapshot first (processor), again (second);
    require (std::memcmp (first.values.data(), again.values.data(), sizeof (first.values)) == 0,
             "save and restore changed a value");
    require (first.uiScale == again.uiScale, "save and restore changed uiScale");
}

juce::MemoryBlock envelope (const std::string& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (static_cast<int> (blobMagic));
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return blob;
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
    randomSeed ("older-state", envelope (header + R"(<TARV_STATE capture="1" uiScale="2.0"><PARAM id="mix" value="0.5"/>)"
                                            R"(<PARAM id="tighten" value="40"/><PARAM id="start" value="3"/></TARV_STATE>)"));
    randomSeed ("odd-values", envelope (header + R"(<TARV_STATE uiScale="nan"><PARAM id="tempo" value="1e999"/>)"
                                           R"(<PARAM id="mix" value="nan"/><PARAM id="decay" value="-inf"/><PARAM id="host"/>)"
                                           R"(<PARAM id="mix" value=" 0.25x"/><OTHER id="crush" value="abc"/></TARV_STATE>)"));
    randomSeed ("markup", envelope (header + "<!DOCTYPE TARV_STATE [<!ENTITY e \"x\">]><!-- c --><?pi?>"
                                       "<TARV_STATE a='&amp;&#60;&#x3e;' uiScale=\"1\"><!-- c --><![CDATA[ <x> ]]>text"
                                       "<N><N><PARAM id=\"mix\" value=\"0.1\"/></N></N></TARV_STATE>"));
    randomSeed ("foreign", envelope (header + R"(<OTHER_PLUGIN version="3"><PARAM id="mix" value="0"/></OTHER_PLUGIN>)"));
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    TarvProcessor processor;
    setUp (processor);
    const Snapshot before (processor);

    processor.setStateInformation (data, static_cast<int> (size));
    const bool restored = processor.isResetPending();

    const auto xml = tarv::readStateXml (data, static_cast<int> (size));
    const bool holdsState = xml != nullptr && xml->getTagName() == "TARV_STATE";
    require (restored == holdsState, "taken without a TARV_STATE element, or refused with one");

    if (hasEnvelope (data, size))
        checkTextCheck (textOf (data, size));
    else
        require (! restored, "taken without copyXmlToBinary's envelope");

    if (restored)
        checkRestoredState (processor);
    else
        require (Snapshot (processor).sameBits (before), "a refused blob changed something");

    return 0;
}
