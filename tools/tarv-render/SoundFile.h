#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <memory>

namespace tarv::render
{

/** Closes a libsndfile handle. */
struct SoundFileCloser
{
    void operator() (SNDFILE* handle) const { sf_close (handle); }
};

using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

/** Bytes that libsndfile reads and writes through its virtual I/O, so that
    the program sees every byte that does not arrive. */
class VirtualFile
{
public:
    virtual ~VirtualFile() = default;

    virtual juce::int64 length() = 0;
    virtual juce::int64 seek (juce::int64 offset, int whence) = 0;
    virtual juce::int64 read (void* data, juce::int64 numBytes) = 0;
    virtual juce::int64 write (const void* data, juce::int64 numBytes) = 0;
    virtual juce::int64 tell() = 0;
};

/** The callbacks that lead libsndfile to a VirtualFile given as its user data. */
SF_VIRTUAL_IO& virtualIoCallbacks();

/** A growing file in memory, for trying an encoder before the real file. */
class MemoryVirtualFile final : public VirtualFile
{
public:
    juce::int64 length() override { return static_cast<juce::int64> (bytes.getSize()); }
    juce::int64 seek (juce::int64 offset, int whence) override;
    juce::int64 read (void* data, juce::int64 numBytes) override;
    juce::int64 write (const void* data, juce::int64 numBytes) override;
    juce::int64 tell() override { return position; }

private:
    juce::MemoryBlock bytes;
    juce::int64 position = 0;
};

} // namespace tarv::render
