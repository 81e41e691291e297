#include "StateBlobReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tarv
{
namespace
{
constexpr juce::uint32 xmlBlobMagic = 0x21324356; // copyXmlToBinary's header word

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The ASCII part of XmlDocument's identifier characters.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c) || c == '_' || c == ':' || c == '.'
        || c == '-';
}

/** Strict UTF-8 (no truncated or overlong sequences, surrogates or code
    points above U+10FFFF) without C0 controls other than tab, LF and CR.
    JUCE's UTF-8 iterator trusts a lead byte's length, so a truncated
    sequence at the end makes the parser step past the terminator. */
bool isWellFormedText (const unsigned char* s, std::size_t n) noexcept
{
    std::size_t i = 0;

    while (i < n)
    {
        const unsigned lead = s[i];

        if (lead < 0x80)
        {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return false;
            ++i;
            continue;
        }

        std::size_t extra = 0;
        unsigned codePoint = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; codePoint = lead & 0x1f; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; codePoint = lead & 0x0f; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; codePoint = lead & 0x07; smallest = 0x10000; }
        else                            return false;

        if (n - i <= extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = s[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

/** Walks a text the way JUCE 7's XmlDocument::parseDocumentElement does,
    without building anything, and tells whether the parser may be run on
    it. Wherever the parser would fail for good the walk gives up too (same
    result, no element); wherever the parser runs out of data it can no
    longer descend or expand entities, so the walk stops and accepts. */
class XmlWalk
{
public:
    XmlWalk (const char* text, std::size_t numBytes) noexcept : p (text), end (text + numBytes) {}

    StateTextVerdict verdict()
    {
        const bool readable = walk();
        return readable ? StateTextVerdict::readable : (unsafe ? StateTextVerdict::unsafe : StateTextVerdict::parserFails);
    }

private:
    enum class Tag { open, closed, endOfData, refused };
    enum class Content { childTag, endTag, allClosed, refused };
    enum class Value { done, endOfData, refused };

    bool walk()
    {
        // The header is a processing instruction, which skipSpace() passes over.
        if (! skipSpace())
            return false;

        if (startsWith (p, "<!DOCTYPE"))
        {
            p += 9;
            for (int open = 1; open > 0; ++p)
            {
                const char c = at (p);
                if (c == 0)
                    return false;
                if (c == '<')
                    ++open;
                else if (c == '>')
                    --open;
            }
        }

        if (! skipSpace())
            return false;
        if (at (p) != '<')
        {
            markUnsafeIfNotAscii (at (p));
            return false;
        }

        // XmlDocument recurses once per level; this loop counts instead.
        int depth = 0;
        bool atStartTag = true;

        for (;;)
        {
            if (atStartTag)
            {
                if (++depth > maxStateXmlDepth)
                    return refuseAsUnsafe();

                switch (tagWithUniqueAttributes())
                {
                    case Tag::refused:   return false;
                    case Tag::endOfData: return true;
                    case Tag::open:      break;
                    case Tag::closed:    if (--depth == 0) return true; break;
                }

                atStartTag = false;
            }

            switch (content())
            {
                case Content::refused:   return false;
                case Content::allClosed: return true;
                case Content::childTag:  atStartTag = true; break;
                case Content::endTag:    if (--depth == 0) return true; break;
            }
        }
    }

    /** Refusals that the parser itself would not make. */
    bool refuseAsUnsafe() noexcept
    {
        unsafe = true;
        return false;
    }

    /** Where the parser meets a character it cannot take: if that is a
        non-ASCII one, whose test depends on the C library's locale, what
        the parser would do is not known. */
    void markUnsafeIfNotAscii (char c) noexcept
    {
        if ((static_cast<unsigned char> (c) & 0x80) != 0)
            unsafe = true;
    }

    char at (const char* q) const noexcept { return q < end ? *q : 0; }

    bool startsWith (const char* q, const char* prefix) const noexcept
    {
        for (; *prefix != 0; ++q, ++prefix)
            if (at (q) != *prefix)
                return false;
        return true;
    }

    bool startsWithIgnoringCase (const char* q, const char* lowerCasePrefix) const noexcept
    {
        for (; *lowerCasePrefix != 0; ++q, ++lowerCasePrefix)
        {
            char c = at (q);
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char> (c - 'A' + 'a');
            if (c != *lowerCasePrefix)
                return false;
        }
        return true;
    }

    const char* find (const char* from, const char* what) const noexcept
    {
        for (const char* q = from; q < end; ++q)
            if (startsWith (q, what))
                return q;
        return nullptr;
    }

    /** XmlDocument::skipNextWhiteSpace: spaces, comments and processing
        instructions. False when it runs out of data. */
    bool skipSpace() noexcept
    {
        for (;;)
        {
            while (isSpace (at (p)))
                ++p;

            if (at (p) == 0)
                return false;

            if (*p == '<' && startsWith (p + 1, "!--"))
            {
                const char* close = find (p + 4, "-->");
                if (close == nullptr)
                    return false;
                p = close + 3;
                continue;
            }

            if (*p == '<' && at (p + 1) == '?')
            {
                const char* close = find (p + 2, "?>");
                if (close == nullptr)
                    return false;
                p = close + 2;
                continue;
            }

            return true;
        }
    }

    /** XmlDocument::readEntity for the references it resolves on the spot.
        Named entities go to the DTD, whose expansion can recurse without
        end; a hex reference that runs into the end of the text makes the
        parser step past it. Both are refused, with every other form. */
    bool entity() noexcept
    {
        ++p;

        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (p, name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (at (p) != '#')
            return refuseAsUnsafe();
        ++p;

        int digits = 0;
        if (at (p) == 'x' || at (p) == 'X')
        {
            ++p;
            for (; isHexDigit (at (p)); ++p)
                ++digits;
            if (digits == 0 || digits > 8)
                return refuseAsUnsafe();
        }
        else
        {
            for (; isDigit (at (p)); ++p)
                ++digits;
            if (digits == 0 || digits > 12)
                return refuseAsUnsafe();
        }

        if (at (p) != ';')
            return refuseAsUnsafe();
        ++p;
        return true;
    }

    /** XmlDocument::readQuotedString, p at the opening quote. */
    Value quotedValue() noexcept
    {
        const char quote = *p++;

        for (;;)
        {
            const char c = at (p);

            if (c == 0)
                return Value::endOfData;

            if (c == quote)
            {
                ++p;
                return Value::done;
            }

            if (c == '&')
            {
                if (! entity())
                    return Value::refused;
                continue;
            }

            ++p;
        }
    }

    /** XML allows each attribute once per tag. JUCE keeps every copy, reads
        the first and, through ValueTree::createXml, saves the last, so a
        state with a repeated attribute would not come back as it went. */
    Tag tagWithUniqueAttributes()
    {
        attributeNames.clear();
        const auto tag = startTag();
        std::sort (attributeNames.begin(), attributeNames.end());
        const bool unique = std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
        if (! unique)
            refuseAsUnsafe();
        return unique ? tag : Tag::refused;
    }

    /** The tag part of XmlDocument::readNextElement, p at '<'. Non-ASCII
        characters count as illegal: the parser's test for them depends on
        the C library's locale. */
    Tag startTag()
    {
        ++p;

        if (! isNameChar (at (p)))
        {
            if (! skipSpace())
                return Tag::endOfData;
            if (! isNameChar (at (p)))
            {
                markUnsafeIfNotAscii (at (p));
                return Tag::refused;
            }
        }

        while (isNameChar (at (p)))
            ++p;

        for (;;)
        {
            if (! skipSpace())
                return Tag::endOfData;

            const char c = *p;

            if (c == '/' && at (p + 1) == '>')
            {
                p += 2;
                return Tag::closed;
            }

            if (c == '>')
            {
                ++p;
                return Tag::open;
            }

            if (! isNameChar (c))
            {
                markUnsafeIfNotAscii (c);
                return Tag::refused;
            }

            const char* const name = p;
            while (isNameChar (at (p)))
                ++p;
            const std::string_view attributeName (name, static_cast<std::size_t> (p - name));

            // ValueTree::fromXml decodes such an attribute into a block whose
            // size it takes from the text unchecked: "base64:x=\"2000000000.\""
            // allocates 2 GB. States never hold binary values.
            if (attributeName.substr (0, 7) == "base64:")
            {
                refuseAsUnsafe();
                return Tag::refused;
            }

            if (! skipSpace())
                return Tag::endOfData;
            if (*p++ != '=')
                return Tag::refused;
            if (! skipSpace())
                return Tag::endOfData;

            // An unquoted value ends the element there, without an error.
            if (*p != '"' && *p != '\'')
                return Tag::closed;

            attributeNames.push_back (attributeName);

            switch (quotedValue())
            {
                case Value::refused:   return Tag::refused;
                case Value::endOfData: return Tag::endOfData;
                case Value::done:      break;
            }
        }
    }

    /** XmlDocument::readChildElements up to the next child's start tag or
        the element's end tag. */
    Content content() noexcept
    {
        for (;;)
        {
            const char* const beforeSpace = p;

            if (! skipSpace())
                return Content::refused;

            if (*p == '<')
            {
                if (at (p + 1) == '/')
                {
                    // The parser does not match end tags to start tags. Without
                    // a '>' it leaves the input alone and every level closes.
                    const char* close = find (p, ">");
                    if (close == nullptr)
                        return Content::allClosed;
                    p = close + 1;
                    return Content::endTag;
                }

                if (at (p + 1) == '!' && startsWith (p + 2, "[CDATA["))
                {
                    const char* close = find (p + 9, "]]>");
                    if (close == nullptr)
                        return Content::refused;
                    p = close + 3;
                    continue;
                }

                return Content::childTag;
            }

            // Character data, read from before the spaces as the parser does.
            p = beforeSpace;

            for (;;)
            {
                const char c = at (p);

                if (c == '<')
                {
                    if (startsWith (p + 1, "!--"))
                    {
                        const char* close = find (p + 4, "-->");
                        if (close == nullptr)
                            return Content::refused;
                        p = close + 3;
                        continue;
                    }

                    // A processing instruction followed by character data: the
                    // parser skips the instruction, finds text, steps back to
                    // read it and stops at the instruction again, for ever.
                    if (p == beforeSpace)
                    {
                        refuseAsUnsafe();
                        return Content::refused;
                    }
                    break;
                }

                if (c == 0)
                    return Content::refused;

                if (c == '&')
                {
                    if (! entity())
                        return Content::refused;
                    continue;
                }

                ++p;
            }
        }
    }

    const char* p;
    const char* const end;
    std::vector<std::string_view> attributeNames;
    bool unsafe = false;
};
} // namespace

StateTextVerdict checkStateXmlText (const char* text, std::size_t numBytes)
{
    if (numBytes > maxStateTextBytes)
        return StateTextVerdict::unsafe;

    const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    const auto length = zero != nullptr ? static_cast<std::size_t> (zero - text) : numBytes;

    if (! isWellFormedText (reinterpret_cast<const unsigned char*> (text), length))
        return StateTextVerdict::unsafe;

    return XmlWalk (text, length).verdict();
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The envelope as getXmlFromBinary reads it: magic word, little-endian
    // byte count, then the text, cut to the data that is there.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != xmlBlobMagic)
        return {};

    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return {};

    const auto textBytes = static_cast<std::size_t> (juce::jmin (sizeInBytes - 8, declaredLength));
    if (checkStateXmlText (bytes + 8, textBytes) != StateTextVerdict::readable)
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

} // namespace tarv
