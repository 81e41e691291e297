/*
 * Converts between VST3's fixed-size text and ID types and ordinary strings. The functions share
 * no state and rely on the length limits passed in or built in to stay inside their buffers.
 */
#include "Vst3Strings.h"

namespace vst3host
{
std::string toUtf8 (const Steinberg::Vst::TChar* text, int maxLength)
{
    std::string result;

    for (int i = 0; i < maxLength && text[i] != 0; ++i)
    {
        char32_t c = static_cast<char16_t> (text[i]);

        // A surrogate pair carries one code point above the BMP.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < maxLength)
        {
            const char32_t low = static_cast<char16_t> (text[i + 1]);

            if (low >= 0xDC00 && low < 0xE000)
            {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // step of i keeps the low half from being encoded again.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }

        if (c < 0x80)
        {
            result += static_cast<char> (c);
        }
        else if (c < 0x800)
        {
            // U+00E9 becomes C3 A9: the top bits go into the lead byte and the low six into the
            // continuation byte.
            result += static_cast<char> (0xC0 | (c >> 6));
            result += static_cast<char> (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            result += static_cast<char> (0xE0 | (c >> 12));
            result += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char> (0x80 | (c & 0x3F));
        }
        else
        {
            result += static_cast<char> (0xF0 | (c >> 18));
            result += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char> (0x80 | (c & 0x3F));
        }
    }

    return result;
}

void copyToString128 (const char* text, Steinberg::Vst::String128 result)
{
    int i = 0;

    // Stopping at 127 leaves the last of the 128 elements for the terminator.
    for (; i < 127 && text[i] != 0; ++i)
        result[i] = static_cast<Steinberg::Vst::TChar> (static_cast<unsigned char> (text[i]));

    result[i] = 0;
}

std::string classIdString (const Steinberg::TUID cid)
{
    // Room for 32 digits and the terminator.
    char text[33] = {};
    Steinberg::FUID::fromTUID (cid).toString (text);
    return text;
}
} // namespace vst3host
