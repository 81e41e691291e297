#pragma once

#include "AudioStreams.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace tarv::render
{

/** An audio file read front to back, block by block, whatever its length.
    read() stops where the audio data really ends, which for a damaged file
    can be before what its header promised. */
class InputFile : public AudioSource
{
public:
    int read (juce::AudioBuffer<float>& block, int numSamples) final;

    /** The frames the header promises; none when it gives no length, as a
        WAV streamed to a pipe (a data size of 0xFFFFFFFF) or a FLAC
        streamed the same way (a total of 0) does. */
    virtual std::optional<juce::int64> getPromisedLength() const = 0;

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

/** Opens file for reading. The reader is chosen by the file's first bytes
    (see identifyContainer), by its extension only when they announce
    nothing. Throws RenderError naming the file when it is missing, a
    folder, unreadable, taken by no reader, or has other than one or two
    channels. */
std::unique_ptr<InputFile> openInputFile (const juce::File& file);

} // namespace tarv::render
