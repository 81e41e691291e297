/*
 * Turns the state string that the plug-in saved back into XML and reads single values from it.
 * stateXml takes the decimal byte count before the dot, unpacks the characters into that many
 * bytes, then checks the eight header bytes and returns the text behind them. savedParameter
 * searches that text with a regular expression.
 */
#include "StateText.h"

// A plain constant of the plug-in's: the LV2 suites still link nothing of it.
#include "../../source/processor/StateEnvelope.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <vector>

namespace lv2test
{
namespace
{
// A character's index here is its six-bit value: '.' is 0, 'A' is 1 and '+' is 63.
constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
} // namespace

std::string stateXml (const std::string& stateString)
{
    const auto dot = stateString.find ('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    const auto numBytes = std::strtoul (stateString.substr (0, dot).c_str(), nullptr, 10);
    if (numBytes < 8 || numBytes > stateString.size())
        return {};

    std::vector<std::uint8_t> bytes (numBytes, 0);
    std::size_t bit = 0;
    for (auto c = stateString.begin() + static_cast<std::ptrdiff_t> (dot) + 1; c != stateString.end(); ++c)
    {
        const char* found = std::strchr (alphabet, *c);
        // strchr also finds the terminating null, so a null character in the input needs its own
        // check.
        if (found == nullptr || *c == 0)
            return {};
        const auto sixBits = static_cast<unsigned> (found - alphabet);
        // The bound on bit drops padding: 8 bytes are 64 bits, but 11 characters carry 66.
        for (unsigned b = 0; b < 6 && bit < numBytes * 8; ++b, ++bit)
            if ((sixBits >> b) & 1u)
                bytes[bit / 8] |= static_cast<std::uint8_t> (1u << (bit % 8));
    }

    const auto word = [&] (std::size_t at)
    {
        return std::uint32_t (bytes[at]) | std::uint32_t (bytes[at + 1]) << 8 | std::uint32_t (bytes[at + 2]) << 16
               | std::uint32_t (bytes[at + 3]) << 24;
    };
    if (word (0) != tarv::stateBlobMagic || word (4) > numBytes - 8)
        return {};
    return { bytes.begin() + 8, bytes.begin() + 8 + static_cast<std::ptrdiff_t> (word (4)) };
}

std::optional<double> savedParameter (const std::string& xml, const std::string& id)
{
    const std::regex param ("<PARAM id=\"" + id + "\" value=\"([^\"]*)\"");
    std::smatch match;
    if (! std::regex_search (xml, match, param))
        return std::nullopt;
    return std::strtod (match[1].str().c_str(), nullptr);
}
} // namespace lv2test
