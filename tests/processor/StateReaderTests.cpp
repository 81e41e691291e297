/*
 * Checks readStateTree, which turns a saved blob into a ValueTree and answers whatever it refuses
 * with an invalid tree. Hand-written texts take the path through readText, which wraps them in an
 * envelope; trees take the path through written, which uses the framework's writer, and come back
 * through read. The tables of accepted and refused texts set the limits of the XML, the middle
 * tests compare the resulting trees with what the framework would build or has written, and the
 * last one varies the envelope's header and the size handed over.
 */
#include "processor/StateReader.h"
#include "support/StateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using tarv::test::envelope;

// Appends piece times over; a count of 0 gives an empty text.
std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The depth equals levels, so nested (3) has three elements inside one another and six tags in
// all.
std::string nested (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); }

juce::ValueTree read (const juce::MemoryBlock& blob)
{
    // The reader takes its size as an int, as the framework's state calls do, hence the cast.
    return tarv::readStateTree (blob.getData(), static_cast<int> (blob.getSize()));
}

// Since the envelope is well formed, a refusal comes from the text itself.
juce::ValueTree readText (const std::string& text) { return read (envelope (text)); }

/** What the framework's writer makes of a tree. */
juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;
    // createXml returns no element for an invalid tree, so the dereference needs a valid one.
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);
    return blob;
}

struct TextCase
{
    const char* what;
    // Holds its own length, so a case may contain a zero byte.
    std::string text;
};

TEST (StateReader, AcceptsWellFormedXml)
{
    // Both references in the attribute values name the last code point: 1114111 is 10FFFF in hex.
    // The processing instructions before character data, the non-ASCII tag name and the base64
    // attribute pass here, though checkStateXmlText calls them unsafe for JUCE's parser. The
    // zero-byte case states its 9 bytes so that those after the zero are part of the blob.
    const TextCase cases[] {
        { "a saved state",
          R"(<?xml version="1.0" encoding="UTF-8"?><TARV_STATE capture="0" uiScale="0.8999999761581421"><PARAM id="capture" value="0.0"/><PARAM id="mix" value="1.0"/></TARV_STATE>)" },
        { "a bare element", "<TARV_STATE/>" },
        { "spaces, tabs and line ends",
          "\r\n\t <TARV_STATE\n  a = 'x'\t>\r\n <PARAM\tid=\"mix\" />\n</TARV_STATE >\n" },
        { "comments and processing instructions around and between elements",
          "<!-- c --><?pi x?><TARV_STATE a=\"1\"><?pi?><!-- <b><b> --><PARAM/></TARV_STATE><!-- c --><?pi?>" },
        { "character data with entities", "<a>x &amp; y &lt; &#60; &#x3C; &quot;&apos;&gt;<![CDATA[ <b><b> ]]></a>" },
        { "entities in attribute values", "<a v=\"&amp;&quot;&#1114111;&#x10FFFF;'\" w='\"'/>" },
        { "non-ASCII text and values", "<a v=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\">\xC3\xA9</a>" },
        { "a non-ASCII tag name", "<\xC3\xA9/>" },
        { "a processing instruction after character data", "<a>text<?pi?></a>" },
        { "a processing instruction before character data", "<a><?pi?>text</a>" },
        { "the same after spaces and a comment", "<a> <!-- c --><?pi?> text</a>" },
        { "a binary attribute's name, read as text", "<a base64:v=\"2000000000.AAAA\"/>" },
        { "the maximum depth", nested (tarv::maxStateXmlDepth) },
        { "text after a zero byte, where the framework stops", std::string ("<a/>\0<<\xFF&", 9) },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (readText (c.text).isValid()) << c.what;
}

TEST (StateReader, RefusesWhatIsNotWellFormedOrMayNotBeInAState)
{
    // Stricter than JUCE's parser, which does return an element for some of these: end tags that
    // do not match, content after the root, a comment inside a tag, "&LT;" for "&lt;" and a
    // document type without entities. Document types are refused even without a subset, so no
    // entity can be declared and no external file named.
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
        { "a comment inside a tag and an unterminated one after the root",
          "<!-- c --><?pi x?><TARV_STATE <!-- c --> a=\"1\"><?pi?><!-- <b><b> --><PARAM/></TARV_STATE><!-- trailing" },
        { "an entity name in the wrong case",
          "<a>x &amp; y &LT; &#60; &#x3C; &quot;&apos;&gt;<![CDATA[ <b><b> ]]></a>" },
        { "an entity name in the wrong case and references beyond U+10FFFF",
          "<a v=\"&amp;&Quot;&#123456789012;&#xFFFFFFFF;'\" w='\"'/>" },
        { "a reference to a control character, which XML 1.0 has no place for", "<a v=\"&#1;\"/>" },
        { "a document type without entities", "<!DOCTYPE TARV_STATE [ <!ELEMENT x ANY> ]><TARV_STATE/>" },
        { "a document type without a subset", "<!DOCTYPE TARV_STATE><TARV_STATE/>" },
        { "a document type naming an external file", "<!DOCTYPE TARV_STATE SYSTEM \"/etc/passwd\"><TARV_STATE/>" },
        { "a named entity, which goes to the DTD", "<!DOCTYPE a [<!ENTITY x \"a&x;b\">]><a v=\"&x;\"/>" },
        { "end tags that do not match", "<a><b></a></b>" },
        { "anything after the root", "<a/><b><c>&bogus;" },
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
        { "a bare ampersand", "<a>fish & chips</a>" },
        { "an attribute given twice", "<a><b id=\"mix\" v='1' id=\"tempo\"/></a>" },
        { "a non-ASCII space before the root", "\xC2\xA0<a/>" },
        { "an unterminated value", "<a><b v=\"x/></a>" },
        { "an empty unterminated value", "<a v=\"" },
        { "an unterminated comment inside a tag", "<a <!--/>" },
        { "a tag cut after its name", "<a" },
        { "one level too deep", nested (tarv::maxStateXmlDepth + 1) },
        { "nesting that would overflow a recursive parser's stack", nested (30000) },
        { "nesting that never closes", repeated ("<a>", 80000) },
    };

    // An invalid tree is the whole answer; the reader gives no reason, so the label tells which
    // text got through.
    for (const auto& c : cases)
        EXPECT_FALSE (readText (c.text).isValid()) << c.what;
}

TEST (StateReader, RefusesTextsAboveTheSizeCap)
{
    const std::string open = "<a v=\"", close = "\"/>";
    // "<a v=\"" is 6 bytes and the end 3, so this many "x"s bring the text exactly to the cap.
    const auto fill = tarv::maxStateTextBytes - open.size() - close.size();

    const auto atCap = open + std::string (fill, 'x') + close;
    ASSERT_EQ (atCap.size(), tarv::maxStateTextBytes);
    EXPECT_TRUE (readText (atCap).isValid());

    // A single byte over the cap turns the same well-formed text into a refusal.
    const auto overCap = open + std::string (fill + 1, 'x') + close;
    EXPECT_FALSE (readText (overCap).isValid());
}

TEST (StateReader, BuildsTheTreeAsValueTreeFromXmlDoes)
{
    // Besides elements and attributes, the text holds character data, a comment and a processing
    // instruction, none of which has a place in a ValueTree. The value " 0.5x" starts with a space
    // and ends in a letter, so trimming it or reading it as a number would show.
    const auto tree = readText (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                R"(<TARV_STATE uiScale="1.1" capture="0">text<PARAM id="mix" value=" 0.5x"/>)"
                                R"(<!-- c --><NOTES><INNER a=""/></NOTES><?pi?><PARAM id="mix"/></TARV_STATE>)");

    // Two PARAM children share the id "mix" and both stay, in document order with NOTES between
    // them: nothing is merged by ID.
    juce::ValueTree expected { "TARV_STATE",
                               { { "uiScale", "1.1" }, { "capture", "0" } },
                               { juce::ValueTree { "PARAM", { { "id", "mix" }, { "value", " 0.5x" } } },
                                 juce::ValueTree { "NOTES", {}, { juce::ValueTree { "INNER", { { "a", "" } } } } },
                                 juce::ValueTree { "PARAM", { { "id", "mix" } } } } };

    EXPECT_TRUE (tree.isEquivalentTo (expected)) << tree.toXmlString();
    // Checked apart because the comparison above also accepts properties in another order.
    EXPECT_EQ (tree.getPropertyName (0).toString(), "uiScale") << "attributes keep their order";
    // Comparing vars converts between types, so a number 1.1 would have passed as equal to the
    // text "1.1".
    EXPECT_TRUE (tree.getProperty ("uiScale").isString()) << "numbers stay text, as ValueTree::fromXml leaves them";
}

TEST (StateReader, ReadsTheTextAsUtf8WhateverItsDeclarationSays)
{
    // The framework's reader decodes UTF-8 without looking at the declaration.
    const auto tree = readText ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xC3\xA9\"/>");
    // Fatal, since an invalid tree has no property to compare.
    ASSERT_TRUE (tree.isValid());
    // Read as UTF-8 the two bytes are one character, U+00E9; read as ISO-8859-1, as declared, they
    // would be two.
    EXPECT_EQ (tree.getProperty ("v").toString(), juce::String (juce::CharPointer_UTF8 ("\xC3\xA9")));
}

// One name and value to carry through a save. The name serves as an attribute of the root and as
// both tag and attribute of a child.
struct AttributeCase
{
    const char* what;
    const char* name;  // UTF-8
    const char* value; // UTF-8
};

// What the framework's writer produces must come back as it was, the
// characters that it escapes included: quotes, ampersands and angle brackets
// as entities, every other character outside ASCII's letters, digits and
// common punctuation as a decimal reference.
TEST (StateReader, RestoresWhatTheFrameworksWriterWrites)
{
    // The non-ASCII name is split before its final "e" because a hex escape takes in every hex
    // digit that follows, and "\x9Fe" would be read as one number. The markup case holds text that
    // already looks escaped, so unescaping it twice would change it.
    const AttributeCase cases[] {
        { "a number", "uiScale", "0.8999999761581421" },
        { "an empty value", "value", "" },
        { "markup characters", "notes", "<b attr=\"1\">&amp; 'x' ]]> &#60;</b>" },
        { "tab, line feed and carriage return", "notes", "a\tb\nc\rd\r\n" },
        { "spaces at both ends", "notes", "  take 3  " },
        { "every printable ASCII character", "notes",
          " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~" },
        { "non-ASCII characters", "notes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 \xEF\xBF\xBD" },
        { "a non-ASCII attribute name",
          "Gr\xC3\xB6\xC3\x9F"
          "e",
          "1" },
        { "a name with a colon, as a binary value's", "base64:notes", "AAAA" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree child { juce::Identifier (juce::String::fromUTF8 (c.name)) };
        child.setProperty (juce::String::fromUTF8 (c.name), juce::String::fromUTF8 (c.value), nullptr);
        juce::ValueTree state { "TARV_STATE" };
        state.setProperty ("uiScale", 1.0, nullptr);
        // In the first case the name is "uiScale" itself, so this replaces the 1.0 set just
        // before.
        state.setProperty (juce::String::fromUTF8 (c.name), juce::String::fromUTF8 (c.value), nullptr);
        state.appendChild (child, nullptr);

        const auto blob = written (state);
        const auto tree = read (blob);
        // Fatal, since the checks below need a tree. The message shows the XML itself: 8 bytes of
        // header are skipped, and the size less 9 also drops the final zero.
        ASSERT_TRUE (tree.isValid()) << c.what << ": "
                                     << std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
        EXPECT_EQ (tree.getProperty (juce::String::fromUTF8 (c.name)).toString(), juce::String::fromUTF8 (c.value))
            << c.what;
        EXPECT_TRUE (tree.getChild (0).isEquivalentTo (child)) << c.what << ": as tag and attribute of a child";
        // Compares texts, since state holds uiScale as a number while the tree read back holds it
        // as a string.
        EXPECT_EQ (tree.toXmlString(), state.toXmlString()) << c.what << ": written again, the same text";
    }
}

struct BlobCase
{
    const char* what;
    juce::MemoryBlock blob;
    // Kept apart from the blob's own size, so that a case can claim fewer bytes than there are, or
    // a negative count.
    int size; // the byte count handed to the reader
};

TEST (StateReader, ReadsTheEnvelopeAsTheFrameworkDoes)
{
    // 0.75 is exact in binary, so its text is "0.75" and can be compared as such below.
    const auto good = written (juce::ValueTree { "TARV_STATE", { { "uiScale", 0.75 } } });
    const int goodSize = static_cast<int> (good.getSize());

    auto wrongMagic = good;
    // Flipping one bit is enough to make the magic word differ, and leaves the length and text as
    // they were.
    wrongMagic[0] = static_cast<char> (wrongMagic[0] ^ 1);
    auto zeroLength = good, negativeLength = good, longLength = good, shortLength = good;
    // The length field is the 4 bytes at offset 4, lowest byte first. So 00 00 00 80 is negative
    // as a signed 32-bit number, FF FF FF 7F is the largest positive one, 2147483647, and 05 00 00
    // 00 leaves just the "<?xml" of the text.
    zeroLength.copyFrom ("\0\0\0\0", 4, 4);
    negativeLength.copyFrom ("\0\0\0\x80", 4, 4);
    longLength.copyFrom ("\xFF\xFF\xFF\x7F", 4, 4);
    shortLength.copyFrom ("\x05\0\0\0", 4, 4);

    // In the last case the length field still gives the full text, but half the bytes are there;
    // cut to those, the text breaks off and is not well-formed.
    const BlobCase refused[] {
        { "no bytes", good, 0 },
        { "a negative size", good, -5 },
        { "the 8-byte header alone", good, 8 },
        { "a wrong magic word", wrongMagic, goodSize },
        { "a length field of 0", zeroLength, goodSize },
        { "a negative length field", negativeLength, goodSize },
        { "a length field that cuts the text", shortLength, goodSize },
        { "a size that cuts the text", good, goodSize / 2 },
    };

    for (const auto& c : refused)
        EXPECT_FALSE (tarv::readStateTree (c.blob.getData(), c.size).isValid()) << c.what;
    EXPECT_FALSE (tarv::readStateTree (nullptr, 100).isValid()) << "no data";

    // A length that is too long does no harm while the whole text is present. The final zero is
    // not counted in the length field, so a blob may come without it.
    const BlobCase accepted[] {
        { "a whole blob", good, goodSize },
        { "a length field beyond the data, cut to the data", longLength, goodSize },
        { "a blob without its final zero", good, goodSize - 1 },
    };

    for (const auto& c : accepted)
    {
        const auto tree = tarv::readStateTree (c.blob.getData(), c.size);
        // An invalid tree has no type, so this also fails if the blob was refused.
        EXPECT_TRUE (tree.hasType ("TARV_STATE")) << c.what;
        EXPECT_EQ (tree.getProperty ("uiScale").toString(), "0.75") << c.what;
    }
}
} // namespace
