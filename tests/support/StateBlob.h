#pragma once

#include "processor/StateEnvelope.h"

#include <juce_core/juce_core.h>

#include <string>

namespace tarv::test
{

/** copyXmlToBinary's envelope written by hand around any text, so that a
    test can hand a restore what the framework would never write: magic
    word, little-endian byte count of the text, the text, one zero. */
inline juce::MemoryBlock envelope (const std::string& text, std::uint32_t magic = tarv::stateBlobMagic)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (static_cast<int> (magic));
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return blob;
}

} // namespace tarv::test
