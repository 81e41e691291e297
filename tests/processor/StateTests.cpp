#include "ProcessorRig.h"
#include "support/ProcessorSnapshot.h"
#include "support/StateBlob.h"
#include "processor/StateReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tarv::Param;
using tarv::test::envelope;
using tarv::test::ProcessorRig;

float valueOf (const TarvProcessor& processor, Param p) { return tarv::test::rawValue (processor, p).load(); }
float valueOf (const TarvProcessor& processor, const char* id)
{
    return processor.parameterState().getRawParameterValue (id)->load();
}

juce::MemoryBlock save (TarvProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (TarvProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

std::unique_ptr<juce::XmlElement> savedXml (TarvProcessor& processor)
{
    const auto blob = save (processor);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
}

void setLengthField (juce::MemoryBlock& blob, juce::uint32 length)
{
    for (int i = 0; i < 4; ++i)
        blob[static_cast<size_t> (4 + i)] = static_cast<char> ((length >> (8 * i)) & 0xff);
}

using Children = std::vector<std::pair<std::string, std::string>>; // "id", "value" texts

/** A project's values, all on their parameters' grids and none at its
    default, so that a restored value can be told from a kept one. */
const Children projectValues {
    { "capture", "1" },    { "start", "4" },      { "end", "7" },      { "sweep", "2.5" },    { "mix", "0.5" },
    { "crush", "0.25" },   { "output", "-6" },    { "host", "0" },     { "tempo", "95.5" },   { "cutoff", "1200" },
    { "drive", "0.3" },    { "chorus", "0.2" },   { "phaser", "0.1" }, { "delay", "0.4" },    { "room", "0.6" },
    { "manualMode", "0" }, { "tighten", "25" },   { "decay", "70" },   { "filterMode", "2" }, { "resonance", "0.35" },
    { "roomTime", "3.5" }, { "roomTone", "0.8" },
};

Children with (Children children, const std::string& id, const std::string& value)
{
    for (auto& child : children)
        if (child.first == id)
            child.second = value;
    return children;
}

Children without (Children children, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
        children.erase (
            std::remove_if (children.begin(), children.end(), [id] (const auto& c) { return c.first == id; }),
            children.end());
    return children;
}

std::string stateText (const Children& children, const std::string& rootAttributes = R"(capture="0" uiScale="0.9")",
                       const std::string& extraChildren = {})
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       "\n<TARV_STATE "
                       + rootAttributes + ">\n";
    for (const auto& [id, value] : children)
        text += "  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>\n";
    return text + extraChildren + "</TARV_STATE>\n";
}

void restoreText (TarvProcessor& processor, const std::string& text) { restore (processor, envelope (text)); }

using Snapshot = tarv::test::ProcessorSnapshot;

/** A processor whose parameters and scale are away from their defaults and
    whose preparation reset has been consumed. */
struct UsedProcessor : ProcessorRig
{
    UsedProcessor()
    {
        set ("mix", 0.75f);
        set ("tempo", 140.0f);
        set ("crush", 0.42f);
        set ("tighten", 55.0f);
        set ("decay", 30.0f);
        set ("filterMode", 1.0f);
        set ("resonance", 0.9f);
        set ("roomTime", 5.0f);
        set ("roomTone", 0.1f);
        processor.setUiScale (1.1f);
        run (0);
    }
};

std::vector<std::string> childIds (const juce::XmlElement& xml)
{
    std::vector<std::string> ids;
    for (const auto* child : xml.getChildIterator())
        ids.push_back (child->getStringAttribute ("id").toStdString());
    return ids;
}

TEST (StateSave, WritesTheRootAttributesAndOneChildPerParameterInIdOrder)
{
    ProcessorRig rig;
    rig.set ("capture", 1.0f);
    rig.set ("mix", 0.25f);
    rig.processor.setUiScale (1.1f);

    const auto xml = savedXml (rig.processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TARV_STATE");
    EXPECT_EQ (xml->getStringAttribute ("capture"), "0") << "a loop is audio, which is never saved";
    // The float widened to double, not the decimal 1.1 (2.4e-8 away).
    EXPECT_NEAR (xml->getDoubleAttribute ("uiScale"), static_cast<double> (1.1f), 1e-15);

    // The parameter tree's own order: ascending character codes of the IDs.
    const std::vector<std::string> expectedOrder {
        "capture",    "chorus",   "crush",      "cutoff", "decay",  "delay",   "drive",     "end",
        "filterMode", "host",     "manualMode", "mix",    "output", "phaser",  "resonance", "room",
        "roomTime",   "roomTone", "start",      "sweep",  "tempo",  "tighten",
    };
    EXPECT_EQ (childIds (*xml), expectedOrder);

    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        const auto id = child->getStringAttribute ("id");
        const float expected = id == "capture" ? 0.0f : valueOf (rig.processor, id.toRawUTF8());
        EXPECT_EQ (static_cast<float> (child->getDoubleAttribute ("value")), expected)
            << id << ": reads back as the same float";
    }

    EXPECT_EQ (valueOf (rig.processor, Param::capture), 1.0f) << "saving does not touch the parameter";
}

TEST (StateSave, WrapsTheXmlInTheFrameworksEnvelope)
{
    ProcessorRig rig;
    const auto blob = save (rig.processor);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), tarv::stateBlobMagic);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9) << "text bytes, without the zero";
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const std::string text (reinterpret_cast<const char*> (bytes + 8), blob.getSize() - 9);
    EXPECT_EQ (text.rfind ("<?xml ", 0), 0u);
    EXPECT_EQ (text.find ('\n'), std::string::npos) << "one line";
}

TEST (StateRestore, RoundTripsEveryParameterAndTheScaleBetweenTwoInstances)
{
    ProcessorRig source, target;
    restoreText (source.processor, stateText (projectValues, R"(uiScale="0.7")"));
    source.run (0);
    target.run (0);
    const Snapshot sourceBefore (source.processor);

    for (const auto& [id, text] : projectValues)
    {
        const float expected = id == "capture" ? 0.0f : juce::String (text).getFloatValue();
        EXPECT_FLOAT_EQ (valueOf (source.processor, id.c_str()), expected) << id;
    }

    restore (target.processor, save (source.processor));

    EXPECT_EQ (Snapshot (target.processor).values, sourceBefore.values) << "bit for bit";
    EXPECT_EQ (target.processor.uiScale(), 0.7f);
    EXPECT_TRUE (target.isResetPending());
    EXPECT_TRUE (Snapshot (source.processor) == sourceBefore) << "the saving instance is left alone";

    // And back: the two instances share nothing.
    target.set ("mix", 0.05f);
    target.processor.setUiScale (1.2f);
    restore (source.processor, save (target.processor));
    EXPECT_EQ (valueOf (source.processor, Param::mix), valueOf (target.processor, Param::mix));
    EXPECT_FLOAT_EQ (valueOf (source.processor, Param::mix), 0.05f);
    EXPECT_EQ (source.processor.uiScale(), 1.2f);
    EXPECT_FLOAT_EQ (valueOf (target.processor, Param::tempo), 95.5f);
}

TEST (StateRestore, ReleasesAPlayingLoopAndCapturesOnlyAfterCaptureIsSeenOffAndOnAgain)
{
    ProcessorRig rig;
    rig.run (512, 0.5f);
    rig.pressCapture();
    rig.run (512, 0.5f);
    ASSERT_TRUE (rig.engine().state().looping);
    ASSERT_GT (rig.processor.publishedLoopMs(), 0.0f);

    const auto blob = save (rig.processor);
    restore (rig.processor, blob);
    EXPECT_EQ (valueOf (rig.processor, Param::capture), 0.0f) << "restored with capture off";
    EXPECT_TRUE (rig.isResetPending());

    // Automation switches capture back on before the first block.
    rig.set ("capture", 1.0f);
    rig.run (512, 0.5f);
    EXPECT_FALSE (rig.isResetPending()) << "the block carried out the reset";
    EXPECT_TRUE (rig.isCaptureBlocked());
    EXPECT_FALSE (rig.engine().state().looping) << "no audio from before the restore plays on";
    EXPECT_EQ (rig.processor.publishedLoopMs(), 0.0f);

    rig.run (512, 0.5f);
    EXPECT_FALSE (rig.engine().state().looping) << "capture still on from before: blocked";

    rig.set ("capture", 0.0f);
    rig.run (512, 0.5f);
    EXPECT_FALSE (rig.isCaptureBlocked());
    EXPECT_FALSE (rig.engine().state().looping);

    rig.set ("capture", 1.0f);
    rig.run (512, 0.5f);
    EXPECT_TRUE (rig.engine().state().looping) << "seen off, then on";
}

struct OlderStateCase
{
    const char* what;
    std::vector<const char*> missing;
    Children expected; // values after the restore
};

// Each older version lacked some controls; a state from it comes back
// sounding as that version did, whatever the processor held before.
TEST (StateRestore, FillsInWhatOlderStatesLack)
{
    const OlderStateCase cases[] {
        { "before the filter type, resonance and room controls",
          { "filterMode", "resonance", "roomTime", "roomTone" },
          { { "filterMode", "0" },
            { "resonance", "0" },
            { "roomTime", "1.8" },
            { "roomTone", "0.5" },
            { "decay", "70" } } },
        { "before the repeat envelope", { "decay" }, { { "decay", "100" }, { "roomTime", "3.5" } } },
        { "before manual loop control", { "manualMode", "tighten" }, { { "manualMode", "0" }, { "tighten", "0" } } },
        { "a state lacking only room time", { "roomTime" }, { { "roomTime", "1.8" }, { "roomTone", "0.8" } } },
        { "a state lacking only the filter type",
          { "filterMode" },
          { { "filterMode", "0" }, { "resonance", "0.35" } } },
    };

    for (const auto& c : cases)
    {
        UsedProcessor rig; // manual control on, as a new instance has it
        auto children = projectValues;
        for (const char* id : c.missing)
            children = without (children, { id });

        restoreText (rig.processor, stateText (children));

        for (const auto& [id, text] : c.expected)
            EXPECT_FLOAT_EQ (valueOf (rig.processor, id.c_str()), juce::String (text).getFloatValue())
                << c.what << ": " << id;
        EXPECT_TRUE (rig.isResetPending()) << c.what;
    }
}

TEST (StateRestore, AStateWithoutManualControlAlwaysComesBackWithTightenZero)
{
    UsedProcessor rig;
    restoreText (rig.processor, stateText (without (with (projectValues, "tighten", "40"), { "manualMode" })));
    EXPECT_EQ (valueOf (rig.processor, Param::manualMode), 0.0f) << "the automatic sweep, as then";
    EXPECT_EQ (valueOf (rig.processor, Param::tighten), 0.0f) << "the appended child is the later one";

    const auto xml = savedXml (rig.processor);
    ASSERT_NE (xml, nullptr);
    std::vector<double> tightenValues;
    for (const auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "tighten")
            tightenValues.push_back (child->getDoubleAttribute ("value"));
    EXPECT_EQ (tightenValues, (std::vector<double> { 40.0, 0.0 })) << "the older child stays, ahead of the new one";
}

TEST (StateRestore, AParameterThatIsNotFilledInKeepsItsValueAndGetsAChildAtTheEnd)
{
    UsedProcessor rig;
    restoreText (rig.processor, stateText (without (projectValues, { "crush" })));
    EXPECT_FLOAT_EQ (valueOf (rig.processor, Param::crush), 0.42f) << "UsedProcessor's value";
    EXPECT_FLOAT_EQ (valueOf (rig.processor, Param::mix), 0.5f) << "the state's value";

    const auto xml = savedXml (rig.processor);
    ASSERT_NE (xml, nullptr);
    const auto ids = childIds (*xml);
    ASSERT_EQ (ids.size(), 22u);
    EXPECT_EQ (ids.back(), "crush");
    EXPECT_EQ (ids.front(), "capture") << "the restored children keep their order";
    EXPECT_FLOAT_EQ (static_cast<float> (xml->getChildElement (21)->getDoubleAttribute ("value")), 0.42f);
}

struct ScaleCase
{
    const char* attributes;
    float expected;
};

TEST (StateRestore, ReadsTheUiScaleAndKeepsItToTheEditorsSizes)
{
    const ScaleCase cases[] {
        { R"(uiScale="2.0")", 1.25f }, { R"(uiScale="0.1")", 0.6f },
        { R"(uiScale="1")", 1.0f },    { R"(uiScale="0.8999999761581421")", 0.9f }, // how a save writes 0.9f
        { R"(uiScale="-3")", 0.6f },   { "", 0.9f },                                // absent
        { R"(uiScale="nan")", 0.9f },  { R"(uiScale="inf")", 0.9f },
        { R"(uiScale="-inf")", 0.9f }, { R"(uiScale="1e999")", 0.9f },  // overflows to infinity
        { R"(uiScale="big")", 0.6f },                                   // not a number: 0
        { R"(uiScale="")", 0.6f },     { R"(uiScale="1.1abc")", 1.1f }, // only the leading number counts
    };

    for (const auto& c : cases)
    {
        UsedProcessor rig; // starts at 1.1
        restoreText (rig.processor, stateText (projectValues, c.attributes));
        EXPECT_EQ (rig.processor.uiScale(), c.expected) << c.attributes;
        EXPECT_TRUE (rig.isResetPending()) << c.attributes;
    }
}

struct ValueCase
{
    const char* id;
    const char* text; // nullptr: the child has no "value"
    float expected;
};

TEST (StateRestore, ReadsValueTextsAsNumbersClampedIntoTheirRanges)
{
    const ValueCase cases[] {
        { "tempo", "123.456", 123.46f }, // snapped to 0.01
        { "tempo", "1e30", 300.0f },     { "tempo", "-1e30", 30.0f },
        { "tempo", "1e999", 300.0f },                                // infinity, clamped
        { "tempo", "-inf", 30.0f },      { "tempo", "fast", 30.0f }, // not a number: 0, clamped
        { "tempo", "nan", 30.0f },                                   // NaN counts as 0 too
        { "mix", "nan", 0.0f },          { "mix", "7", 1.0f },
        { "mix", " 0.3", 0.3f }, // leading space
        { "host", "nan", 0.0f },         { "host", "0.7", 1.0f },
        { "start", "nan", 0.0f },        { "start", "99", 7.0f },
        { "filterMode", "-4", 0.0f },    { "sweep", "8.1", 8.0f }, // the 0.25 grid
        { "cutoff", "999.5", 1000.0f },                            // whole hertz, halfway goes up
        { "roomTime", "nan", 0.3f },     { "mix", nullptr, 1.0f }, // no value: the default
        { "decay", nullptr, 100.0f },
    };

    for (const auto& c : cases)
    {
        UsedProcessor rig;
        auto children = without (projectValues, { c.id });
        const std::string child = c.text != nullptr
                                      ? std::string ("  <PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/>\n"
                                      : std::string ("  <PARAM id=\"") + c.id + "\"/>\n";
        restoreText (rig.processor, stateText (children, R"(uiScale="0.9")", child));

        const float value = valueOf (rig.processor, c.id);
        EXPECT_FALSE (std::isnan (value)) << c.id << " = " << (c.text ? c.text : "(none)");
        EXPECT_FLOAT_EQ (value, c.expected) << c.id << " = " << (c.text ? c.text : "(none)");
    }
}

TEST (StateRestore, TheLastChildWithAnIdWinsWhateverItsTag)
{
    UsedProcessor rig;
    const std::string extra = R"(  <PARAM id="mix" value="0.2"/>)"
                              "\n"
                              R"(  <OTHER id="mix" value="0.7"/>)"
                              "\n"
                              R"(  <SOMETHING id="decay" value="25"/>)"
                              "\n";
    restoreText (rig.processor, stateText (without (projectValues, { "mix", "decay" }), R"(uiScale="0.9")", extra));

    EXPECT_FLOAT_EQ (valueOf (rig.processor, Param::mix), 0.7f);
    EXPECT_FLOAT_EQ (valueOf (rig.processor, Param::decay), 25.0f)
        << "a child of any tag carries its ID; no decay 100 fill-in";
}

TEST (StateRestore, UnknownChildrenAndRootAttributesAreSavedAgain)
{
    UsedProcessor rig;
    const std::string extra = R"(  <PARAM id="futureKnob" value="3"/>)"
                              "\n"
                              R"(  <NOTES text="take 3" colour="red"><INNER/></NOTES>)"
                              "\n";
    restoreText (rig.processor,
                 stateText (projectValues,
                            R"(capture="1" uiScale="1.0" author="someone" base64:notes="100000000.AAAA")", extra));

    const auto xml = savedXml (rig.processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("author"), "someone");
    EXPECT_EQ (xml->getStringAttribute ("base64:notes"), "100000000.AAAA") << "text, never decoded as binary";
    EXPECT_EQ (xml->getStringAttribute ("capture"), "0");

    const auto* future = xml->getChildByAttribute ("id", "futureKnob");
    ASSERT_NE (future, nullptr);
    EXPECT_EQ (future->getStringAttribute ("value"), "3");

    const auto* notes = xml->getChildByName ("NOTES");
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getStringAttribute ("text"), "take 3");
    EXPECT_EQ (notes->getStringAttribute ("colour"), "red");
    EXPECT_NE (notes->getChildByName ("INNER"), nullptr);
}

TEST (StateRestore, EveryChildCarryingCaptureIsReadAsOff)
{
    UsedProcessor rig;
    restoreText (rig.processor, stateText (projectValues, R"(uiScale="0.9")",
                                           R"(  <X id="capture" value="1"/>)"
                                           "\n"));
    EXPECT_EQ (valueOf (rig.processor, Param::capture), 0.0f);

    const auto xml = savedXml (rig.processor);
    ASSERT_NE (xml, nullptr);
    int captureChildren = 0;
    for (const auto* child : xml->getChildIterator())
    {
        if (child->getStringAttribute ("id") == "capture")
        {
            ++captureChildren;
            EXPECT_EQ (child->getDoubleAttribute ("value"), 0.0) << child->getTagName();
        }
    }
    EXPECT_EQ (captureChildren, 2);

    // A state without a capture child does not keep a capture that is on.
    rig.set ("capture", 1.0f);
    restoreText (rig.processor, stateText (without (projectValues, { "capture" })));
    EXPECT_EQ (valueOf (rig.processor, Param::capture), 0.0f);
}

std::string nestedUnknownChild (int levels)
{
    std::string open, close;
    for (int i = 0; i < levels; ++i)
    {
        open += "<N>";
        close += "</N>";
    }
    return open + close;
}

struct BlobCase
{
    const char* what;
    juce::MemoryBlock blob;
};

std::vector<BlobCase> unreadableBlobs()
{
    ProcessorRig source;
    source.set ("mix", 0.05f);
    const auto good = save (source.processor);
    const auto* goodBytes = static_cast<const char*> (good.getData());

    std::vector<BlobCase> cases;
    cases.push_back ({ "an empty blob", {} });
    cases.push_back ({ "the 8-byte header alone", juce::MemoryBlock (goodBytes, 8) });
    cases.push_back ({ "a wrong magic number", envelope (stateText (projectValues), tarv::stateBlobMagic + 1) });
    auto zeroLength = good;
    setLengthField (zeroLength, 0);
    cases.push_back ({ "a length field of 0", zeroLength });
    auto negativeLength = good;
    setLengthField (negativeLength, 0x80000000u);
    cases.push_back ({ "a negative length field", negativeLength });
    cases.push_back ({ "a truncated blob", juce::MemoryBlock (goodBytes, good.getSize() / 2) });
    cases.push_back ({ "text that is not XML", envelope ("just some words") });
    cases.push_back ({ "another plug-in's state",
                       envelope (R"(<?xml version="1.0"?><OTHER_SYNTH><PARAM id="mix" value="0"/></OTHER_SYNTH>)") });
    cases.push_back (
        { "the tag in other case", envelope (R"(<tarv_state uiScale="1"><PARAM id="mix" value="0"/></tarv_state>)") });
    cases.push_back ({ "nesting too deep for the parser",
                       envelope ("<TARV_STATE>" + nestedUnknownChild (30000) + "</TARV_STATE>") });
    cases.push_back ({ "an entity that expands itself",
                       envelope (R"(<!DOCTYPE TARV_STATE [<!ENTITY x "a&x;b">]><TARV_STATE uiScale="&x;"/>)") });
    cases.push_back (
        { "a hex reference at the end", envelope (R"(<TARV_STATE uiScale="1"><PARAM id="mix" value="0"/>&#x1)") });
    cases.push_back (
        { "a truncated UTF-8 sequence", envelope ("<TARV_STATE uiScale=\"1\"><PARAM id=\"mix\" value=\"0\"/>\xF1") });
    cases.push_back (
        { "a repeated root attribute", envelope (stateText (projectValues, R"(uiScale="2" uiScale="junk")")) });
    cases.push_back ({ "a state above the size cap",
                       envelope (stateText (projectValues, "uiScale=\"1\" pad=\""
                                                               + std::string (tarv::maxStateTextBytes, 'x') + "\"")) });
    return cases;
}

TEST (StateRestore, UnreadableOrForeignBlobsChangeNothing)
{
    for (const auto& c : unreadableBlobs())
    {
        UsedProcessor rig;
        const Snapshot before (rig.processor);
        restore (rig.processor, c.blob);
        EXPECT_TRUE (Snapshot (rig.processor) == before) << c.what;

        rig.run (512, 0.5f);
        EXPECT_FALSE (rig.isCaptureBlocked()) << c.what << ": no reset reached the block";
    }

    UsedProcessor rig;
    const Snapshot before (rig.processor);
    rig.processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (Snapshot (rig.processor) == before) << "no data at all";
}

TEST (StateRestore, ALengthFieldBeyondTheDataIsCutToTheData)
{
    ProcessorRig source;
    source.set ("mix", 0.05f);
    auto blob = save (source.processor);
    setLengthField (blob, static_cast<juce::uint32> (blob.getSize()) + 1000);

    UsedProcessor rig;
    restore (rig.processor, blob);
    EXPECT_FLOAT_EQ (valueOf (rig.processor, Param::mix), 0.05f);
    EXPECT_TRUE (rig.isResetPending());
}

TEST (StateRestore, NestingUpToTheLimitIsRestored)
{
    // The root is one level, so an unknown child may hold the rest.
    for (const auto& [levels, restored] :
         { std::pair { tarv::maxStateXmlDepth - 1, true }, std::pair { tarv::maxStateXmlDepth, false } })
    {
        UsedProcessor rig;
        restoreText (rig.processor, stateText (projectValues, R"(uiScale="0.9")", nestedUnknownChild (levels)));
        EXPECT_EQ (rig.isResetPending(), restored) << levels << " levels below the root";
        EXPECT_FLOAT_EQ (valueOf (rig.processor, Param::mix), restored ? 0.5f : 0.75f) << levels;
    }
}

std::size_t textBytes (const juce::MemoryBlock& blob) { return blob.getSize() - 9; }

/** A number's text stretched to the length that a restore reckons for any
    number a save writes ("0.5" becomes "0.5000..."), the same value. */
std::string atLongestNumberText (std::string text)
{
    if (text.find ('.') == std::string::npos)
        text += '.';
    text.resize (static_cast<std::size_t> (tarv::longestNumberTextBytes), '0');
    return text;
}

/** A state text in the writer's own form (one line, its attribute order
    and quoting), so that its length is what a save of it writes. */
struct WrittenForm
{
    Children children = projectValues;
    bool longestNumbers = true;
    std::string padding; // a root attribute's value, as it stands in the text

    std::string text() const
    {
        const auto number = [this] (const std::string& t) { return longestNumbers ? atLongestNumberText (t) : t; };
        std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?> <TARV_STATE capture=")" + number ("0")
                          + R"(" uiScale=")" + number ("1.1") + R"(" pad=)" + padding + ">";
        for (const auto& [id, value] : children)
            xml += R"(<PARAM id=")" + id + R"(" value=")" + number (value) + R"("/>)";
        return xml + "</TARV_STATE>";
    }

    /** The same with the padding's "x"s grown or cut so that the text is
        exactly the given length. */
    WrittenForm paddedTo (std::size_t length) const
    {
        auto padded = *this;
        padded.padding = "\"\"";
        padded.padding.insert (1, length - padded.text().size(), 'x');
        return padded;
    }
};

/** The length of the child that a restore appends for a parameter that a
    state lacks, its number reckoned at its longest. */
std::size_t childBytes (const std::string& id)
{
    return std::string (R"(<PARAM id=")" + id + R"(" value=")").size() + tarv::longestNumberTextBytes + 3;
}

struct CapCase
{
    const char* what;
    std::string text;
    bool restores;
};

std::vector<CapCase> casesAroundTheCap()
{
    constexpr auto cap = tarv::maxStateTextBytes;
    const WrittenForm longest;
    WrittenForm withoutCrush;
    withoutCrush.children = without (projectValues, { "crush" });

    // The reckoning of a state with short numbers is its longest form's length.
    const auto shortAt = [&] (std::size_t reckoned)
    {
        auto form = longest.paddedTo (reckoned);
        form.longestNumbers = false;
        return form.text();
    };
    // A quote in a single-quoted value is written back as "&quot;", 5 bytes more.
    const auto quotedAt = [&] (std::size_t reckoned)
    {
        auto form = longest.paddedTo (reckoned - 5);
        form.padding.front() = form.padding.back() = '\'';
        form.padding.insert (1, 1, '"');
        form.padding.erase (2, 1);
        return form.text();
    };

    return {
        { "the longest form at the cap", longest.paddedTo (cap).text(), true },
        { "short numbers, as saves write them, reckoned at the cap", shortAt (cap), true },
        { "short numbers reckoned one byte over the cap, the text far under it", shortAt (cap + 1), false },
        { "without a child that the restore adds, reckoned with it at the cap",
          withoutCrush.paddedTo (cap - childBytes ("crush")).text(), true },
        { "the same one byte longer: the added child takes it over the cap",
          withoutCrush.paddedTo (cap - childBytes ("crush") + 1).text(), false },
        { "a quote that a save escapes, reckoned as written at the cap", quotedAt (cap), true },
        { "the same reckoned one byte over the cap, the text 4 bytes under it", quotedAt (cap + 1), false },
        // Blank space a save leaves out still counts in the text read.
        { "a line end after the declaration, the text at the cap",
          std::string (longest.paddedTo (cap - 1).text()).insert (38, "\n"), true },
        { "a line end after the declaration, the text one byte over the cap",
          std::string (longest.paddedTo (cap).text()).insert (38, "\n"), false },
    };
}

/** A parameter's value on its grid whose text, as a save writes it, is
    among the longest the parameter can have. */
const std::vector<std::pair<const char*, float>> valuesWithLongTexts {
    { "start", 7.0f },     { "end", 3.0f },     { "sweep", 31.75f },    { "mix", 0.07f },       { "crush", 0.03f },
    { "output", -23.99f }, { "host", 1.0f },    { "tempo", 30.01f },    { "cutoff", 19999.0f }, { "drive", 0.01f },
    { "chorus", 0.09f },   { "phaser", 0.07f }, { "delay", 0.03f },     { "room", 0.01f },      { "manualMode", 1.0f },
    { "tighten", 0.07f },  { "decay", 0.03f },  { "filterMode", 1.0f }, { "resonance", 0.07f }, { "roomTime", 0.31f },
    { "roomTone", 0.09f },
};

/** Saves the processor's state and restores it into another: the save must
    fit under the cap and bring every value and the scale back, and the other
    instance's save must be the same bytes. */
void expectASaveThatRestores (TarvProcessor& processor, const std::string& what)
{
    const auto blob = save (processor);
    EXPECT_LE (textBytes (blob), tarv::maxStateTextBytes) << what;

    UsedProcessor other;
    restore (other.processor, blob);
    EXPECT_TRUE (other.isResetPending()) << what << ": the save restores";
    EXPECT_EQ (Snapshot (other.processor).values, Snapshot (processor).values) << what;
    EXPECT_EQ (other.processor.uiScale(), processor.uiScale()) << what;
    EXPECT_TRUE (save (other.processor) == blob) << what << ": and saves the same bytes";
}

// A restore keeps what it does not know and adds what a state lacks, and a
// save rewrites every number, so the cap holds what a save of the restored
// state can write: any state that restores saves one that restores.
TEST (StateRestore, TheSizeCapHoldsWhatTheNextSaveCanWrite)
{
    for (const auto& c : casesAroundTheCap())
    {
        ASSERT_LE (c.text.size(), tarv::maxStateTextBytes + 1) << c.what;

        UsedProcessor rig;
        const Snapshot before (rig.processor);
        restoreText (rig.processor, c.text);

        if (! c.restores)
        {
            EXPECT_TRUE (Snapshot (rig.processor) == before) << c.what << ": refused whole";
            continue;
        }

        ASSERT_TRUE (rig.isResetPending()) << c.what << ": restored";
        EXPECT_FLOAT_EQ (valueOf (rig.processor, Param::mix), 0.5f) << c.what;
        EXPECT_EQ (rig.processor.uiScale(), 1.1f) << c.what;
        expectASaveThatRestores (rig.processor, std::string (c.what) + ", saved as restored");

        // Whatever the values become before the next save.
        for (const auto& [id, value] : valuesWithLongTexts)
            rig.set (id, value);
        rig.processor.setUiScale (0.61f);
        expectASaveThatRestores (rig.processor, std::string (c.what) + ", saved with long numbers");
    }
}

// The reckoning above allows each number a fixed length; no number that a
// save writes is longer, at the ends of every range or anywhere else.
TEST (StateSave, NoNumberIsWrittenLongerThanARestoreReckons)
{
    const double numbers[] { -0.000012345678901234567,
                             0.000012345678901234567,
                             -23.99f,
                             0.07f,
                             0.61f,
                             -123456.789012345,
                             1.0e-300,
                             -1.0e300,
                             -std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::denorm_min() };
    for (const double number : numbers)
        EXPECT_LE (juce::var (number).toString().length(), tarv::longestNumberTextBytes) << number;
}
} // namespace

struct NanCase
{
    Param param;
    double saved;                                        // what a save writes in place of the NaN
    float soundsOther;                                   // a value in the range that the scene can tell from it
    std::vector<std::pair<const char*, float>> scene {}; // settings that make the parameter heard
};

namespace
{
/** The parameter's range and grid, as hosts see them. */
juce::NormalisableRange<float> rangeOf (const TarvProcessor& processor, Param p)
{
    return processor.parameterState().getParameter (tarv::idOf (p))->getNormalisableRange();
}

/** A performance that uses every control: a chord into the effects, a
    capture, the loop contracting, then the release. */
std::vector<float> perform (ProcessorRig& rig)
{
    constexpr int block = 512, blocks = 160; // about 1.7 s at 48 kHz
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 40)
            rig.pressCapture();
        if (b == 140)
            rig.set ("capture", 0.0f);

        rig.buffer.setSize (2, block, false, false, true);
        for (int i = 0; i < block; ++i)
        {
            const double t = static_cast<double> (b * block + i) / 48000.0;
            const auto sample = static_cast<float> (0.3 * std::sin (2.0 * 3.14159265358979 * 220.0 * t)
                                                    + 0.2 * std::sin (2.0 * 3.14159265358979 * 331.0 * t));
            rig.buffer.setSample (0, i, sample);
            rig.buffer.setSample (1, i, -sample);
        }
        rig.processor.processBlock (rig.buffer, rig.midi);
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), rig.buffer.getReadPointer (c), rig.buffer.getReadPointer (c) + block);
    }
    return out;
}
} // namespace

/** A processor with the project's values, a host at 100 BPM and the scene's
    settings on top. */
struct SceneRig : ProcessorRig
{
    explicit SceneRig (const NanCase& c)
    {
        restoreText (processor, stateText (projectValues));
        for (const auto& [id, value] : c.scene)
            set (id, value);
        head.bpm = 100.0;
        processor.setPlayHead (&head);
    }

    tarv::test::FixedPlayHead head;
};

// A host's NaN passes through a parameter; the engine then plays each
// parameter as it plays one value in its range, and a save writes that
// value, so that the restored project sounds as the NaN did.
TEST (StateSave, ANaNThatAHostPutIntoAParameterIsSavedAsTheValueThatSoundsTheSame)
{
    const NanCase cases[] {
        { Param::capture, 0.0, 0.0f },
        { Param::initialLength, 0.0, 3.0f },
        { Param::minimumLength, 0.0, 6.0f },
        { Param::sweep, 8.0, 0.25f },
        { Param::mix, 1.0, 0.0f },
        { Param::crush, 0.0, 0.5f },
        { Param::output, -24.0, 0.0f }, // NaN decibels mute; no level in the range does
        { Param::followHostTempo, 0.0, 1.0f },
        { Param::tempo, 120.0, 30.0f },
        { Param::cutoff, 20000.0, 20.0f },
        { Param::drive, 0.0, 0.5f },
        { Param::chorus, 0.0, 0.5f },
        { Param::phaser, 0.0, 0.5f },
        { Param::delay, 0.0, 0.5f },
        { Param::roomMix, 0.0, 0.5f },
        { Param::manualMode, 0.0, 1.0f },
        { Param::tighten, 0.0, 60.0f, { { "manualMode", 1.0f } } },
        { Param::decay, 100.0, 0.0f },
        { Param::filterMode, 0.0, 1.0f },
        { Param::resonance, 0.0, 1.0f },
        { Param::roomTime, 1.8, 0.3f },
        { Param::roomTone, 0.5, 0.0f },
    };
    ASSERT_EQ (std::size (cases), tarv::parameterIds.size());

    for (const auto& c : cases)
    {
        const char* id = tarv::idOf (c.param);
        SceneRig withNan (c);
        withNan.processor.parameterState().getParameter (id)->setValueNotifyingHost (
            std::numeric_limits<float>::quiet_NaN());
        // A choice makes its first entry of a host's NaN; the raw value
        // that the block driver reads can still be one.
        if (! std::isnan (valueOf (withNan.processor, c.param)))
            withNan.setRaw (c.param, std::numeric_limits<float>::quiet_NaN());

        const auto xml = savedXml (withNan.processor);
        ASSERT_NE (xml, nullptr);
        const auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_EQ (child->getDoubleAttribute ("value", -1.0), c.saved) << id;
        const auto range = rangeOf (withNan.processor, c.param);
        EXPECT_EQ (range.snapToLegalValue (static_cast<float> (c.saved)), static_cast<float> (c.saved))
            << id << ": in the range, on its grid";

        SceneRig restored (c);
        restore (restored.processor, save (withNan.processor));
        EXPECT_EQ (valueOf (restored.processor, c.param), static_cast<float> (c.saved)) << id;

        if (c.param == Param::capture)
            continue; // a save always writes it off

        const auto heard = perform (withNan);
        if (c.param == Param::output)
        {
            EXPECT_TRUE (std::all_of (heard.begin(), heard.end(), [] (float s) { return s == 0.0f; }))
                << "NaN decibels mute";
            EXPECT_EQ (c.saved, static_cast<double> (range.start)) << "so the quietest level is saved";
            continue;
        }
        EXPECT_TRUE (perform (restored) == heard) << id << ": the restored value sounds as the NaN did";

        SceneRig other (c);
        other.set (id, c.soundsOther);
        EXPECT_FALSE (perform (other) == heard) << id << ": the scene lets " << c.soundsOther << " be heard";
    }
}

// An instance whose parameter went NaN keeps it when restoring a state that
// lacks that parameter, and so keeps its sound: the kept child is the value
// that sounds as the NaN does, never a NaN written into the tree.
TEST (StateRestore, AKeptNaNBecomesTheValueThatSoundsTheSame)
{
    UsedProcessor rig;
    rig.processor.parameterState().getParameter ("cutoff")->setValueNotifyingHost (
        std::numeric_limits<float>::quiet_NaN());
    restoreText (rig.processor, stateText (without (projectValues, { "cutoff" })));
    EXPECT_EQ (valueOf (rig.processor, Param::cutoff), 20000.0f);
}
