#pragma once

#include <cstdint>

namespace tarv
{

/** A state blob is the framework's envelope around the state's XML text, as
    AudioProcessor::copyXmlToBinary writes it: this word, then the text's
    byte count (both 32-bit little-endian), the UTF-8 text and one zero byte.
    Plain C++, so that the host suite, which sees only the built module, can
    read it too. */
inline constexpr std::uint32_t stateBlobMagic = 0x21324356;

/** The magic word and the byte count in front of the text. */
inline constexpr int stateBlobHeaderBytes = 8;

} // namespace tarv
