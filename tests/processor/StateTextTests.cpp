// The text form that the LV2 wrapper and the standalone app keep the
// plug-in's state in: the framework's MemoryBlock base64, "<decoded size>.
// <six bits a character>". The app reads its saved state back from its
// settings file with it at every start, so a damaged prefix must be refused
// before anything is allocated for it, never thrown.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct DecodeCase
{
    const char* name;
    std::string text;
    bool accepted;
    juce::MemoryBlock expected;
};

juce::MemoryBlock bytes (const char* text) { return { text, std::char_traits<char>::length (text) }; }

/** The block's bytes (MemoryBlock's own comparison hands memcmp a null pointer when it is empty). */
std::string contentOf (const juce::MemoryBlock& block)
{
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST (StateText, RefusesASizePrefixTheTextCannotHold)
{
    const auto encoded = bytes ("TARV state").toBase64Encoding(); // "10.<14 characters>"
    const auto body = encoded.fromFirstOccurrenceOf (".", false, false).toStdString();
    ASSERT_EQ (encoded.upToFirstOccurrenceOf (".", false, false), "10");

    const DecodeCase cases[] {
        { "what the encoder writes", encoded.toStdString(), true, bytes ("TARV state") },
        { "a shorter claim keeps the first bytes", "4." + body, true, bytes ("TARV") },
        { "no bytes", "0.", true, {} },
        { "the most the text can carry", std::to_string (body.size() * 6 / 8) + "." + body, true,
          bytes ("TARV state") },
        { "one byte more than the text can carry", std::to_string (body.size() * 6 / 8 + 1) + "." + body, false, {} },
        { "minus one", "-1." + body, false, {} },
        { "the smallest int", "-2147483648." + body, false, {} },
        { "the largest int", "2147483647." + body, false, {} },
        { "the largest unsigned int", "4294967295." + body, false, {} },
        { "beyond 64 bits", "184467440737095516160." + body, false, {} },
        { "not a number", "ten." + body, false, {} },
        { "no dot", "ABCDEFGH", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock block;
        bool accepted = false;
        ASSERT_NO_THROW (accepted = block.fromBase64Encoding (c.text));
        EXPECT_EQ (accepted, c.accepted);
        if (c.accepted)
            EXPECT_EQ (contentOf (block), contentOf (c.expected));
        else
            EXPECT_EQ (block.getSize(), 0u) << "a refused text leaves the block empty";
    }
}
