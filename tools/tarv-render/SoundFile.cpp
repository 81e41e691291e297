/*
 * Connects libsndfile's C callbacks to VirtualFile objects and implements the one that lives in
 * memory. The callback table holds no state: each call gets its file through the user data
 * pointer, and the position and bytes belong to that object. Reads and writes both advance the
 * same position, as in an ordinary file.
 */
#include "SoundFile.h"

#include <cstdio>

namespace tarv::render
{

namespace
{
// The cast is unchecked, so the user data handed to libsndfile must have been a VirtualFile
// pointer.
VirtualFile& fileOf (void* userData) { return *static_cast<VirtualFile*> (userData); }
} // namespace

SF_VIRTUAL_IO& virtualIoCallbacks()
{
    static SF_VIRTUAL_IO callbacks {
        [] (void* file) -> sf_count_t { return fileOf (file).length(); },
        [] (sf_count_t offset, int whence, void* file) -> sf_count_t { return fileOf (file).seek (offset, whence); },
        [] (void* data, sf_count_t count, void* file) -> sf_count_t { return fileOf (file).read (data, count); },
        [] (const void* data, sf_count_t count, void* file) -> sf_count_t { return fileOf (file).write (data, count); },
        [] (void* file) -> sf_count_t { return fileOf (file).tell(); },
    };
    return callbacks;
}

juce::int64 MemoryVirtualFile::seek (juce::int64 offset, int whence)
{
    const auto base = whence == SEEK_CUR ? position : whence == SEEK_END ? length() : 0;
    // A position before the start is refused and the old one kept; one past the end is allowed.
    if (base + offset < 0)
        return -1;
    position = base + offset;
    return position;
}

juce::int64 MemoryVirtualFile::read (void* data, juce::int64 numBytes)
{
    // Past the end the remainder is negative and is limited to 0, so the read returns 0 and the
    // position stays.
    const auto count = juce::jlimit<juce::int64> (0, numBytes, length() - position);
    if (count > 0)
        std::memcpy (data, bytes.begin() + position, static_cast<size_t> (count));
    position += count;
    return count;
}

juce::int64 MemoryVirtualFile::write (const void* data, juce::int64 numBytes)
{
    // The block must grow first, as copyFrom does not enlarge it. A gap left by seeking past the
    // end is filled with zeros.
    if (position + numBytes > length())
        bytes.setSize (static_cast<size_t> (position + numBytes), true);
    bytes.copyFrom (data, static_cast<int> (position), static_cast<size_t> (numBytes));
    position += numBytes;
    return numBytes;
}

} // namespace tarv::render
