/*
 * Checks how a performance written as text becomes cues with sample positions. Text is first
 * parsed into entries, each holding a time in seconds or beats, a target, a value and an origin
 * for messages; the entries are then resolved against a processor's parameter state and a sample
 * rate, which checks targets and values and puts the cues in order. Faulty input ends either stage
 * with a RenderError, whose text the tests search for fragments. Tests that loop over scores to
 * resolve build a new processor for each case, so no case inherits settings from another.
 */
#include "Performance.h"
#include "RenderError.h"
#include "Score.h"

#include "processor/TarvProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;

/** The message of the RenderError that f throws, or "" when it throws none. */
template <typename Function>
std::string errorOf (Function&& f)
{
    // Only RenderError is caught; an exception of another type leaves the helper and fails the
    // running test. When f throws nothing, the empty text cannot contain an expected fragment, so
    // a missing error does not pass unnoticed.
    try
    {
        f();
    }
    catch (const RenderError& error)
    {
        return error.what();
    }
    return {};
}

TEST (Score, ReadsTimesTargetsAndValuesSkippingCommentsAndBlankLines)
{
    const auto entries = parseScore ("# a performance\n"
                                     "\n"
                                     "0     start 1/8\n"
                                     "1.5s  tighten 40   # halfway\n"
                                     "4b\tfilterMode\tHigh-pass\n"
                                     "2.25  start 1 bar\n",
                                     "score.txt");
    // Stops the test on a wrong count, since the loop below uses positions in entries to index
    // expected, which has four elements.
    ASSERT_EQ (entries.size(), 4u);

    struct Expected
    {
        double amount;
        bool inBeats;
        const char* target;
        const char* value;
        const char* origin;
    };
    const Expected expected[] {
        { 0.0, false, "start", "1/8", "score.txt:3" },
        { 1.5, false, "tighten", "40", "score.txt:4" },
        { 4.0, true, "filterMode", "High-pass", "score.txt:5" },
        { 2.25, false, "start", "1 bar", "score.txt:6" }, // a value may contain spaces
    };
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].time.amount, expected[i].amount) << i;
        EXPECT_EQ (entries[i].time.inBeats, expected[i].inBeats) << i;
        EXPECT_EQ (entries[i].target, expected[i].target) << i;
        EXPECT_EQ (entries[i].value, expected[i].value) << i;
        EXPECT_EQ (entries[i].origin, expected[i].origin) << i;
    }
}

TEST (Score, MalformedLinesAreReportedWithTheirLineNumber)
{
    struct Case
    {
        std::string text;
        const char* expected;
    };
    using namespace std::string_literals;
    // The literals with the s suffix keep their NUL bytes, and std::string carries them on by its
    // length. One literal is split in two because \0 directly followed by the digit 0 would be
    // read as a single octal escape, losing the 0. A NUL is refused even within a trailing
    // comment. In "2xb" the b is taken off before the number is checked, so the message complains
    // about "2x".
    const Case cases[] {
        { "0 capture on\n1.5 tighten\n", "score.txt:2: expected TIME PARAMETER VALUE" },
        // Text ends at a NUL for juce::String: the lines after one must not
        // vanish without a word.
        { "0 capture on\n1 tighten 4\0"
          "0\n2 capture off\n"s,
          "score.txt:2: a NUL byte" },
        { "\0"s, "score.txt:1: a NUL byte" },
        { "# comment\n\n\n0 capture on # \0"s, "score.txt:4: a NUL byte" },
        { "0 capture on\n\n# comment\nsoon capture off\n", "score.txt:4: bad time \"soon\"" },
        { "-1 capture on\n", "score.txt:1: bad time \"-1\": a time cannot be negative" },
        { "1x capture on\n", "score.txt:1: bad time \"1x\": \"1x\" is not a number" },
        { "-2b capture on\n", "bad time \"-2b\": a time cannot be negative" },
        { "2xb capture on\n", "bad time \"2xb\": \"2x\" is not a number" },
        { "inf capture on\n", "score.txt:1: bad time \"inf\"" },
        { "b capture on\n", "score.txt:1: bad time \"b\"" },
        { "0 capture on\n1\n", "score.txt:2: expected TIME PARAMETER VALUE" },
    };
    for (const auto& c : cases)
    {
        const auto message =
            errorOf ([&] { parseScoreBytes (juce::MemoryBlock (c.text.data(), c.text.size()), "score.txt"); });
        EXPECT_NE (message.find (c.expected), std::string::npos) << c.text << " gave: " << message;
    }
}

// An option has no file or line to point to, so its origin is the option as it would be typed. The
// same text stands before the complaint in an error, where a score line would have "score.txt:1".
TEST (Score, AtOptionsAreCheckedLikeScoreLines)
{
    const auto entry = parseAtOption ("2b", "capture", "on");
    EXPECT_TRUE (entry.time.inBeats);
    EXPECT_EQ (entry.time.amount, 2.0);
    EXPECT_EQ (entry.origin, "--at 2b capture on");

    const auto message = errorOf ([] { parseAtOption ("later", "capture", "on"); });
    EXPECT_NE (message.find ("--at later capture on: bad time \"later\""), std::string::npos) << message;
}

/** Resolves a one-line score against a fresh processor at 48 kHz. */
std::vector<Cue> resolveLine (TarvProcessor& processor, const char* line)
{
    return resolvePerformance (parseScore (line, "score.txt"), processor.parameterState(), 48000.0);
}

TEST (Performance, ValuesAreTakenInEachParametersOwnUnits)
{
    struct Case
    {
        const char* line;
        const char* id;
        float plain;
    };
    const Case cases[] {
        { "0 start 1/8", "start", 3.0f },   // index 3 of the note-length list
        { "0 start 1 BAR", "start", 0.0f }, // choice text ignores case
        { "0 start 5", "start", 5.0f },     // or the index itself
        { "0 filterMode High-pass", "filterMode", 1.0f },
        { "0 capture on", "capture", 1.0f },
        { "0 capture off", "capture", 0.0f },
        { "0 manualMode 0", "manualMode", 0.0f },
        { "0 host 1", "host", 1.0f },
        { "0 tighten 40", "tighten", 40.0f }, // percent, not 0..1
        { "0 output -6", "output", -6.0f },   // decibels
        { "0 cutoff 20", "cutoff", 20.0f },   // bottom of the range is inside it
        { "0 roomTime 6", "roomTime", 6.0f }, // and so is the top
        // Names and words ignore case, as choice texts always did.
        { "0 Capture ON", "capture", 1.0f },
        { "0 FILTERMODE band-PASS", "filterMode", 2.0f },
        { "0 roomtime 2", "roomTime", 2.0f },
        { "0 host False", "host", 0.0f },
    };
    for (const auto& c : cases)
    {
        TarvProcessor processor;
        const auto cues = resolveLine (processor, c.line);
        ASSERT_EQ (cues.size(), 1u) << c.line;
        // A host tempo cue has a null parameter, so a line that names a real parameter must not
        // resolve to one. The check has to come before the next line reads paramID through the
        // pointer.
        ASSERT_NE (cues[0].parameter, nullptr) << c.line;
        EXPECT_EQ (cues[0].parameter->paramID, c.id) << c.line;
        EXPECT_EQ (cues[0].plainValue, c.plain) << c.line;
    }
}

// A tempo-host cue has no parameter; its value sits in hostBpm, where empty stands for none. The
// times rise from 0 to 4 line by line, so each index below is also the line's place in the score.
TEST (Performance, HostTempoTakesBeatsPerMinuteOrNone)
{
    TarvProcessor processor;
    const auto cues = resolvePerformance (
        parseScore ("0 tempo-host 128\n1 tempo-host none\n2 Tempo-Host NONE\n3 tempo-host 30\n4 tempo-host 300\n",
                    "score.txt"),
        processor.parameterState(), 48000.0);
    ASSERT_EQ (cues.size(), 5u);
    EXPECT_EQ (cues[0].parameter, nullptr);
    EXPECT_EQ (cues[0].hostBpm, 128.0);
    EXPECT_FALSE (cues[1].hostBpm.has_value());
    EXPECT_EQ (cues[2].parameter, nullptr);
    EXPECT_FALSE (cues[2].hostBpm.has_value());
    EXPECT_EQ (cues[3].hostBpm, 30.0); // both ends of the range are inside it
    EXPECT_EQ (cues[4].hostBpm, 300.0);
}

TEST (Performance, BadValuesNameTheLineAndWhatWouldBeAccepted)
{
    struct Case
    {
        const char* line;
        // Fragments that must each occur somewhere in the one message; their order in it is not
        // checked.
        std::vector<const char*> expected;
    };
    // Limits are tried right at the edge as well as far off: the choices of start have indices 0
    // to 7, so 8 is the first one refused.
    const Case cases[] {
        { "1 tighen 40",
          { "score.txt:1: unknown parameter \"tighen\"", "capture, start, end", "roomTone", "tempo-host" } },
        { "1 tighten 150", { "score.txt:1:", "150", "\"tighten\"", "outside its range 0 to 100" } },
        { "1 output -30", { "outside its range -24 to 6" } },
        { "1 tighten lots", { "\"lots\" is not a number", "0 to 100" } },
        { "1 start 1/3", { "\"1/3\" is not a choice of \"start\"", "\"1/128\"", "index 0 to 7" } },
        { "1 start 8", { "is not a choice", "index 0 to 7" } },
        { "1 filterMode Notch", { "\"Low-pass\", \"High-pass\", \"Band-pass\"" } },
        { "1 capture maybe", { "use on, off, 1 or 0" } },
        { "1 tempo-host fast",
          { "\"fast\" is not a tempo", "tempo-host takes beats per minute from 30 to 300, or none" } },
        // Every value outside its range is an error of one form, the host's tempo too.
        { "1 tempo-host 400", { "score.txt:1: value 400 for \"tempo-host\" is outside its range 30 to 300" } },
        { "1 tempo-host 0", { "value 0 for \"tempo-host\" is outside its range 30 to 300" } },
        { "1 tempo 20", { "value 20 for \"tempo\" is outside its range 30 to 300" } },
        // Near misses name what was probably meant, and still list the rest.
        { "1 capure on", { "unknown parameter \"capure\" (did you mean \"capture\"?); valid are", "tempo-host" } },
        { "1 tigthen 40", { "(did you mean \"tighten\"?)" } },
        { "1 tempohost 90", { "(did you mean \"tempo-host\"?)" } },
        { "1 filterMode Highpass", { "\"Highpass\" is not a choice of \"filterMode\" (did you mean \"High-pass\"?)" } },
        { "1 capture onn", { "\"onn\" is not a value of \"capture\" (did you mean \"on\"?); use on, off, 1 or 0" } },
    };
    for (const auto& c : cases)
    {
        TarvProcessor processor;
        const auto message = errorOf ([&] { resolveLine (processor, c.line); });
        for (const char* part : c.expected)
            EXPECT_NE (message.find (part), std::string::npos) << c.line << " gave: " << message;
    }
}

TEST (Performance, FarMissesSuggestNothing)
{
    for (const char* line : { "1 xyzzy 1", "1 cap on", "1 start 3/7", "1 capture maybe" })
    {
        TarvProcessor processor;
        const auto message = errorOf ([&] { resolveLine (processor, line); });
        // An empty message would also lack a suggestion, so this makes sure that the line was
        // refused at all.
        EXPECT_FALSE (message.empty()) << line;
        EXPECT_EQ (message.find ("did you mean"), std::string::npos) << line << " gave: " << message;
    }
}

// Four beats last 4 * 60 / BPM seconds: at 96 BPM that is 2.5 s, and 2.5 * 48000 gives sample
// 120000. No block is rendered here, so the tempo has to come from the score's lines at time 0 and
// the parameters' starting values.
TEST (Performance, BeatsCountAtTheTempoThePluginFollowsAtTimeZero)
{
    struct Case
    {
        const char* score;
        juce::int64 sampleOfFourBeats;
    };
    const Case cases[] {
        { "4b capture on\n", 96000 },                                 // the host's default 120 BPM: 2 s
        { "0 tempo-host 96\n4b capture on\n", 120000 },               // 96 BPM: 2.5 s
        { "0 tempo-host none\n0 tempo 150\n4b capture on\n", 76800 }, // no host tempo: manual 150 BPM, 1.6 s
        { "0 host off\n0 tempo 80\n4b capture on\n", 144000 },        // host not followed: 80 BPM, 3 s
        { "0 tempo 80\n4b capture on\n", 96000 },                     // the host's tempo wins while followed
    };
    for (const auto& c : cases)
    {
        TarvProcessor processor;
        const auto cues = resolvePerformance (parseScore (c.score, "score.txt"), processor.parameterState(), 48000.0);
        // The beat line is the latest in each score, the others being at time 0, so its cue is the
        // last one.
        EXPECT_EQ (cues.back().sample, c.sampleOfFourBeats) << c.score;
    }
}

TEST (Performance, CuesAreInTimeOrderAndKeepTheWrittenOrderAtOneTime)
{
    TarvProcessor processor;
    // In time order the values are 40, 20, 30, 10. The two lines at 1 s must not trade places:
    // applied in order, the one written later has to come second so that 30 is the value that
    // remains.
    const auto cues = resolvePerformance (parseScore ("2 tighten 10\n"
                                                      "1 tighten 20\n"
                                                      "1 tighten 30\n"
                                                      "0.7 tighten 40\n",
                                                      "score.txt"),
                                          processor.parameterState(), 44100.0);
    ASSERT_EQ (cues.size(), 4u);
    EXPECT_EQ (cues[0].sample, 30870); // 0.7 s at 44.1 kHz, not 30869 from rounding error
    EXPECT_EQ (cues[1].plainValue, 20.0f);
    EXPECT_EQ (cues[2].plainValue, 30.0f);
    EXPECT_EQ (cues[3].sample, 88200); // 2 s at 44.1 kHz
}
} // namespace
