#pragma once

#include "HostObject.h"

#include <pluginterfaces/base/ibstream.h>

#include <cstdint>
#include <vector>

namespace vst3host
{
/** A growable in-memory IBStream, as hosts use to save and restore the
    component's and the controller's state. It also answers ISizeableStream,
    which some plug-ins query to read a whole state in one go. */
class MemoryStream final : public HostObject<Steinberg::IBStream, Steinberg::ISizeableStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> initialBytes);

    const std::vector<std::uint8_t>& bytes() const noexcept { return data; }
    Steinberg::int64 position() const noexcept { return cursor; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    std::vector<std::uint8_t> data;
    Steinberg::int64 cursor = 0;
};
} // namespace vst3host
