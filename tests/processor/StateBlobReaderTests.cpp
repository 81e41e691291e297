/*
 * Pins down the verdicts that checkStateXmlText gives on a state's XML text before JUCE's parser
 * sees it, then tries readStateXml on whole blobs. Tables of labelled texts run through verdictOn;
 * where a table expects readable or parserFails, the same bytes also go to juce::parseXML, so the
 * check is held against the parser's real behaviour. Texts expected to be unsafe stop at the
 * verdict. The last test takes a blob from the framework's own writer, then withholds its bytes or
 * gives impossible sizes.
 */
#include "processor/StateBlobReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using tarv::StateTextVerdict;

// Passes the length along with the bytes, so whatever stands behind an embedded zero still reaches
// the check.
StateTextVerdict verdictOn (const std::string& text) { return tarv::checkStateXmlText (text.data(), text.size()); }

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Opens and closes the same number of elements, so levels is the depth reached: nested (2) is
// "<a><a></a></a>".
std::string nested (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); }

struct TextCase
{
    const char* what;
    // A std::string because one case holds a zero byte, which would end a C string early.
    std::string text;
};

// What JUCE's parser reads, in the forms it accepts; each must pass the
// check and then really parse.
TEST (StateBlobReader, AcceptsTheXmlThatTheParserReads)
{
    // The longest character references that pass are here, 12 decimal digits and 8 hex digits; one
    // digit more of either is unsafe in a later test. The zero-byte case gives its count of 9
    // because a plain literal would end after the 4 bytes of "<a/>". What follows the zero is not
    // XML, so a readable verdict shows that reading stops there.
    const TextCase cases[] {
        { "a saved state", R"(<?xml version="1.0" encoding="UTF-8"?><TARV_STATE capture="0" uiScale="0.8999999761581421"><PARAM id="capture" value="0.0"/><PARAM id="mix" value="1.0"/></TARV_STATE>)" },
        { "a bare element", "<TARV_STATE/>" },
        { "spaces, tabs and line ends", "\r\n\t <TARV_STATE\n  a = 'x'\t>\r\n <PARAM\tid=\"mix\" />\n</TARV_STATE >\n" },
        { "comments and processing instructions around and inside tags",
          "<!-- c --><?pi x?><TARV_STATE <!-- c --> a=\"1\"><?pi?><!-- <b><b> --><PARAM/></TARV_STATE><!-- trailing" },
        { "character data with entities", "<a>x &amp; y &LT; &#60; &#x3C; &quot;&apos;&gt;<![CDATA[ <b><b> ]]></a>" },
        { "entities in attribute values", "<a v=\"&amp;&Quot;&#123456789012;&#xFFFFFFFF;'\" w='\"'/>" },
        { "non-ASCII text and values", "<a v=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\">\xC3\xA9</a>" },
        { "a document type without entities", "<!DOCTYPE TARV_STATE [ <!ELEMENT x ANY> ]><TARV_STATE/>" },
        { "end tags that do not match", "<a><b></a></b>" },
        { "a processing instruction after character data", "<a>text<?pi?></a>" },
        { "anything after the root", "<a/><b><c>&bogus;" },
        { "the maximum depth", nested (tarv::maxStateXmlDepth) },
        { "text after a zero byte", std::string ("<a/>\0<<\xFF&", 9) },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (verdictOn (c.text), StateTextVerdict::readable) << c.what;
        // The size is in bytes, not characters, so multi-byte text arrives whole.
        EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (c.text.data(), static_cast<int> (c.text.size()))), nullptr)
            << c.what;
    }
}

// Texts on which the parser fails anyway; the check may stop early, the
// result (no element) is the same.
TEST (StateBlobReader, RefusesWhatTheParserRejects)
{
    // Each text must get parserFails, not unsafe: the parser may be given it and returns no
    // element.
    const TextCase cases[] {
        { "empty", "" },
        { "not XML", "hello" },
        { "an unterminated start tag body", "<a><b>" },
        { "an attribute without '='", "<a b/>" },
        { "an unterminated comment in content", "<a><!-- </a>" },
        { "an unterminated CDATA section", "<a><![CDATA[ </a>" },
        { "an illegal character in a tag", "<a !/>" },
        { "a tag without a name", "<a>< /></a>" },
        { "an unterminated document type", "<!DOCTYPE a [ <a/>" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (verdictOn (c.text), StateTextVerdict::parserFails) << c.what;
        EXPECT_EQ (juce::parseXML (juce::String::fromUTF8 (c.text.data(), static_cast<int> (c.text.size()))), nullptr)
            << c.what;
    }
}

// Texts that make JUCE 7.0.5's parser read past its buffer, recurse until
// the stack runs out, or spend superlinear time; none may reach it.
TEST (StateBlobReader, RefusesWhatTheParserCannotReadSafely)
{
    // Three of the byte sequences, decoded: C0 80 gives 0 in two bytes where one would do, ED A0
    // 80 gives U+D800, the first surrogate, and F4 90 80 80 gives U+110000, one past the last code
    // point. The reference and depth cases go one step beyond what the first test accepts.
    const TextCase cases[] {
        { "a truncated UTF-8 sequence at the end", "<a>b\xF1" },
        { "a truncated UTF-8 sequence in a value", "<a v=\"\xE2\x82\"/>" },
        { "an overlong UTF-8 zero", "<a v=\"\xC0\x80\"/>" },
        { "a UTF-16 surrogate", "<a v=\"\xED\xA0\x80\"/>" },
        { "a code point above U+10FFFF", "<a v=\"\xF4\x90\x80\x80\"/>" },
        { "a raw control character", "<a v=\"\x01\"/>" },
        { "a vertical tab between attributes", "<a\x0Bv=\"1\"/>" },
        { "a hex reference running into the end", "<a>&#x1" },
        { "a hex reference without ';'", "<a v=\"&#x\"/>" },
        { "a hex reference of 9 digits", "<a v=\"&#x123456789;\"/>" },
        { "a decimal reference of 13 digits", "<a v=\"&#1234567890123;\"/>" },
        { "a named entity, which goes to the DTD", "<!DOCTYPE a [<!ENTITY x \"a&x;b\">]><a v=\"&x;\"/>" },
        { "a bare ampersand", "<a>fish & chips</a>" },
        { "a non-ASCII tag name", "<\xC3\xA9/>" },
        { "a processing instruction before character data, on which the parser never returns", "<a><?pi?>text</a>" },
        { "the same after spaces and a comment", "<a> <!-- c --><?pi?> text</a>" },
        { "a binary attribute, which ValueTree::fromXml sizes from its text", "<a base64:v=\"2000000000.AAAA\"/>" },
        { "an attribute given twice", "<a><b id=\"mix\" v='1' id=\"tempo\"/></a>" },
        { "a non-ASCII space before the root", "\xC2\xA0<a/>" },
        { "one level too deep", nested (tarv::maxStateXmlDepth + 1) },
        { "nesting that overflows the parser's stack", nested (30000) },
        { "nesting that never closes", repeated ("<a>", 80000) },
    };

    // Unlike the loops above, this one must not call juce::parseXML, which these texts could crash
    // or hang.
    for (const auto& c : cases)
        EXPECT_EQ (verdictOn (c.text), StateTextVerdict::unsafe) << c.what;
}

// Once the parser runs out of data inside a tag it can no longer descend or
// expand anything, so the check stops there and lets it finish.
TEST (StateBlobReader, AcceptsTextsThatEndInsideATag)
{
    const TextCase cases[] {
        { "an unterminated value", "<a><b v=\"x/></a>" },
        { "an empty unterminated value", "<a v=\"" },
        { "an unterminated comment inside a tag", "<a <!--/>" },
        { "a tag cut after its name", "<a" },
    };

    for (const auto& c : cases)
    {
        // The verdict is readable although the XML is incomplete: it says that the parser can be
        // given the text, not that an element comes out.
        EXPECT_EQ (verdictOn (c.text), StateTextVerdict::readable) << c.what;
        // Whatever it makes of them; the sanitizer build watches it read.
        const auto parsed = juce::parseXML (juce::String::fromUTF8 (c.text.data(), static_cast<int> (c.text.size())));
        // Keeps the compiler from warning about a result that is deliberately not checked.
        juce::ignoreUnused (parsed);
    }
}

TEST (StateBlobReader, RefusesTextsAboveTheSizeCap)
{
    const std::string open = "<a v=\"", close = "\"/>";
    // The wrapping takes 6 + 3 = 9 bytes, so the value gets the cap less 9 and the whole text
    // lands exactly on it.
    const auto fill = tarv::maxStateTextBytes - open.size() - close.size();

    const auto atCap = open + std::string (fill, 'x') + close;
    ASSERT_EQ (atCap.size(), tarv::maxStateTextBytes);
    EXPECT_EQ (verdictOn (atCap), StateTextVerdict::readable);

    // One more "x" makes the text a single byte too long, which shows that the cap itself is still
    // allowed.
    const auto overCap = open + std::string (fill + 1, 'x') + close;
    EXPECT_EQ (verdictOn (overCap), StateTextVerdict::unsafe);
}

TEST (StateBlobReader, ReadsTheEnvelopeAsTheFrameworkDoes)
{
    juce::XmlElement element ("TARV_STATE");
    element.setAttribute ("uiScale", 0.75);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (element, blob);

    const auto xml = tarv::readStateXml (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (xml, nullptr);
    // With false, the attributes must also come in the same order.
    EXPECT_TRUE (xml->isEquivalentTo (&element, false));

    // A null pointer must be refused whatever size comes with it, and below a negative size
    // whatever the pointer.
    EXPECT_EQ (tarv::readStateXml (nullptr, 100), nullptr);
    EXPECT_EQ (tarv::readStateXml (blob.getData(), 8), nullptr) << "header only";
    EXPECT_EQ (tarv::readStateXml (blob.getData(), 0), nullptr);
    EXPECT_EQ (tarv::readStateXml (blob.getData(), -5), nullptr);
}
} // namespace
