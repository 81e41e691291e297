#pragma once

#include "AudioStreams.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace tarv::render
{

/** A stretch of an input that could not be decoded and was rendered as
    silence of its own length, so that what follows stays in time. */
struct DamagedStretch
{
    juce::int64 start = 0;  // frames
    juce::int64 length = 0; // frames
};

/** An audio file read front to back, block by block, whatever its length.
    read() stops where the audio data really ends, which for a damaged file
    can be before what its header promised. */
class InputFile : public AudioSource
{
public:
    int read (juce::AudioBuffer<float>& block, int numSamples) final;

    /** The frames the header promises; none when it gives no length, as a
        WAV streamed to a pipe (a data size of 0xFFFFFFFF, or a negative one
        in RF64) or a FLAC streamed the same way (a total of 0) does. */
    virtual std::optional<juce::int64> getPromisedLength() const = 0;

    /** At most this many frames will be read, when that is known. */
    virtual std::optional<juce::int64> getLengthBound() const = 0;

    /** The container and sample format, as the reader names them
        ("WAV (Microsoft), Signed 16 bit PCM"; "FLAC, 24-bit"). */
    virtual juce::String describeFormat() const = 0;

    /** The stretches found damaged so far, in order. */
    virtual std::vector<DamagedStretch> getDamage() const { return {}; }

    juce::int64 getFramesRead() const { return framesRead; }

    /** True once read() has ended before the promised length. */
    bool endedEarly() const;

private:
    /** Reads the next frames as read() does; the count of frames read so
        far is kept here. */
    virtual int readNext (juce::AudioBuffer<float>& block, int numSamples) = 0;

    juce::int64 framesRead = 0;
    bool ended = false;
};

/** An open file descriptor, closed with this object. */
class FileDescriptor
{
public:
    explicit FileDescriptor (int descriptor) : fd (descriptor) {}
    ~FileDescriptor();
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    int get() const { return fd; }

private:
    int fd;
};

/** Opens file for reading: a regular file, or a pipe (a FIFO, or
    /dev/stdin when it is one) read once from its start. FLAC is read by
    libFLAC, which tells a damaged frame from the end of the data; every
    other container by libsndfile, which picks its reader by the content.
    Throws RenderError naming the file when it is missing, a folder,
    unreadable, taken by no reader, or has other than one or two channels. */
std::unique_ptr<InputFile> openInputFile (const juce::File& file);

} // namespace tarv::render
