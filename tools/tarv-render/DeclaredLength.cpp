/*
 * Finds how much audio a WAV, RF64 or AIFF header claims by stepping from chunk to chunk, reading
 * eight-byte headers and skipping the bodies it does not need. The claimed size is not cut to
 * fileSize, so a caller can compare the two. A failed read or a missing chunk ends the walk
 * without an error and leaves the fields at their defaults.
 */
#include "DeclaredLength.h"

#include <unistd.h>

namespace tarv::render
{

namespace
{
constexpr int maxChunks = 4096;

// A short read counts as failure, so callers never use a partly filled buffer.
bool readAt (int descriptor, juce::int64 offset, void* destination, size_t count)
{
    return ::pread (descriptor, destination, count, offset) == static_cast<ssize_t> (count);
}

// The casts come before the shifts because a byte would otherwise be promoted to signed int, which
// a shift by 24 can overflow. The bytes 0, 1, 0, 0 give 256.
juce::uint32 littleEndian32 (const juce::uint8* p)
{
    return static_cast<juce::uint32> (p[0]) | (static_cast<juce::uint32> (p[1]) << 8)
           | (static_cast<juce::uint32> (p[2]) << 16) | (static_cast<juce::uint32> (p[3]) << 24);
}

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return (static_cast<juce::uint32> (p[0]) << 24) | (static_cast<juce::uint32> (p[1]) << 16)
           | (static_cast<juce::uint32> (p[2]) << 8) | static_cast<juce::uint32> (p[3]);
}

DeclaredLength readRiff (int descriptor, juce::int64 fileSize)
{
    DeclaredLength result;
    juce::uint8 head[12];
    if (! readAt (descriptor, 0, head, sizeof (head)))
        return result;
    const bool rf64 = std::memcmp (head, "RF64", 4) == 0;
    std::optional<juce::int64> ds64DataBytes;

    juce::int64 position = 12;
    for (int chunk = 0; chunk < maxChunks && position + 8 <= fileSize; ++chunk)
    {
        juce::uint8 header[8];
        if (! readAt (descriptor, position, header, sizeof (header)))
            break;
        const auto size = littleEndian32 (header + 4);
        if (std::memcmp (header, "ds64", 4) == 0 && rf64)
        {
            // The 64-bit data size is the second field, at bytes 8 to 15 of the body. It has to be
            // met before "data", where the walk returns.
            juce::uint8 sizes[16];
            if (readAt (descriptor, position + 8, sizes, sizeof (sizes)))
                ds64DataBytes =
                    static_cast<juce::int64> (static_cast<juce::uint64> (littleEndian32 (sizes + 8))
                                              | (static_cast<juce::uint64> (littleEndian32 (sizes + 12)) << 32));
        }
        if (std::memcmp (header, "data", 4) == 0)
        {
            result.dataOffset = position + 8;
            if (rf64 && size == 0xffffffff)
            {
                result.streamed = ! ds64DataBytes.has_value() || *ds64DataBytes < 0;
                if (! result.streamed)
                    result.dataBytes = ds64DataBytes;
            }
            else if (size == 0xffffffff)
                result.streamed = true;
            else
                result.dataBytes = size;
            return result;
        }
        // Chunk bodies are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        // The 64-bit sum keeps a huge size from wrapping, so the loop ends instead of going back.
        position += 8 + static_cast<juce::int64> (size) + (size & 1);
    }
    return result;
}

DeclaredLength readAiff (int descriptor, juce::int64 fileSize)
{
    DeclaredLength result;
    juce::int64 position = 12;
    for (int chunk = 0; chunk < maxChunks && position + 8 <= fileSize; ++chunk)
    {
        juce::uint8 header[8];
        if (! readAt (descriptor, position, header, sizeof (header)))
            break;
        const auto size = bigEndian32 (header + 4);
        if (std::memcmp (header, "COMM", 4) == 0)
        {
            juce::uint8 common[6];
            // The frame count follows the two-byte channel count.
            if (readAt (descriptor, position + 8, common, sizeof (common)))
                result.frames = bigEndian32 (common + 2);
            return result;
        }
        position += 8 + static_cast<juce::int64> (size) + (size & 1);
    }
    return result;
}
} // namespace

DeclaredLength readDeclaredLength (int descriptor, Container container, juce::int64 fileSize)
{
    if (container == Container::wav)
        return readRiff (descriptor, fileSize);
    if (container == Container::aiff)
        return readAiff (descriptor, fileSize);
    return {};
}

} // namespace tarv::render
