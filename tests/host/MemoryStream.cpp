/*
 * Keeps a byte stream in one vector with a single cursor that reading and writing share, so
 * whoever has written a state must seek back to 0 before reading it. Writes grow the vector, reads
 * stop at its end, and a seek may place the cursor beyond it.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace vst3host
{
using namespace Steinberg;

MemoryStream::MemoryStream (std::vector<std::uint8_t> initialBytes) : data (std::move (initialBytes)) {}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;

    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // With 10 bytes and the cursor at 8, a request for 4 yields 2; with the cursor at 12 the clamp
    // yields 0. A short read still returns kResultOk, so callers must look at numBytesRead.
    const auto available = std::max<int64> (0, static_cast<int64> (data.size()) - cursor);
    const auto count = static_cast<int32> (std::min<int64> (numBytes, available));

    if (count > 0)
        std::memcpy (buffer, data.data() + cursor, static_cast<size_t> (count));

    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = count;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    const auto end = static_cast<size_t> (cursor) + static_cast<size_t> (numBytes);

    // Writing 4 bytes at cursor 12 into 10 bytes resizes to 16 and leaves bytes 10 and 11 zero.
    if (end > data.size())
        data.resize (end);

    std::memcpy (data.data() + cursor, buffer, static_cast<size_t> (numBytes));
    cursor += numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 target = pos;

    if (mode == kIBSeekCur)
        target = cursor + pos;
    else if (mode == kIBSeekEnd)
        target = static_cast<int64> (data.size()) + pos;
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    // A refused seek leaves both the cursor and the caller's result untouched.
    if (target < 0)
        return kResultFalse;

    cursor = target;

    if (result != nullptr)
        *result = cursor;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = cursor;
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = static_cast<int64> (data.size());
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // The cursor stays where it is, even if shrinking leaves it past the end.
    data.resize (static_cast<size_t> (size));
    return kResultTrue;
}
} // namespace vst3host
