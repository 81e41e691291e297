#pragma once

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>
#include <memory>

namespace tarv::render::testing
{

/** What one run of the built tarv-render printed and returned. */
struct CommandResult
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

inline CommandResult runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    CommandResult result;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

inline CommandResult runRender (const juce::StringArray& arguments)
{
    juce::StringArray command { TARV_RENDER_PATH };
    command.addArray (arguments);
    return runCommand (command);
}

/** A fresh, empty folder that is deleted with everything in it. The random
    name keeps test processes that run in parallel apart. */
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile (
                    "tarv-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), ""))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    /** Every entry, hidden ones too: a left-over temporary file is hidden. */
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            result.add (entry.getFile().getFileName());
        result.sort (false);
        return result;
    }

private:
    juce::File folder;
};

inline void writeAudio (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& samples,
                        double sampleRate, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    stream.release();
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits = 32)
{
    juce::WavAudioFormat wav;
    writeAudio (file, wav, samples, sampleRate, bits);
}

inline std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

/** The whole of a file's audio, read with JUCE's reader for its extension. */
inline juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    const auto reader = openAudio (file);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** A file of the first count bytes of another, as a download or a copy
    that stopped half way leaves. */
inline void copyFirstBytes (const juce::File& from, const juce::File& to, juce::int64 count)
{
    juce::MemoryBlock bytes;
    from.loadFileAsData (bytes);
    bytes.setSize (static_cast<size_t> (count));
    to.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Writes a little-endian 32-bit field, as RIFF headers hold their sizes. */
inline void putLittleEndian32 (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char> ((value >> (8 * i)) & 0xff);
}

/** A 16-bit stereo WAV of frames of silence that costs no disk: JUCE writes
    the header of an empty file, the sizes in it are set for frames, and the
    file is extended to hold them as a sparse file (a hole reads as zeros). */
inline void writeSilentWav (const juce::File& file, juce::int64 frames, double sampleRate)
{
    writeWav (file, juce::AudioBuffer<float> (2, 0), sampleRate, 16);
    juce::MemoryBlock header;
    ASSERT_TRUE (file.loadFileAsData (header));
    const auto headerSize = header.getSize();
    ASSERT_EQ (std::memcmp (header.begin() + headerSize - 8, "data", 4), 0) << "the data chunk ends the header";

    const auto dataBytes = static_cast<juce::uint32> (frames * 4);
    putLittleEndian32 (header, 4, static_cast<juce::uint32> (headerSize - 8) + dataBytes);
    putLittleEndian32 (header, headerSize - 4, dataBytes);
    ASSERT_TRUE (file.replaceWithData (header.getData(), headerSize));
    std::filesystem::resize_file (file.getFullPathName().toStdString(), headerSize + dataBytes);
}

/** Uniform noise at a quarter of full scale, the same every time. */
inline juce::AudioBuffer<float> noise (int numChannels, int numSamples)
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
    return buffer;
}

/** The index of the first sample where a and b differ, or -1 when both hold
    the same samples (and as many). */
inline juce::int64 firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;
    return -1;
}

/** Whether a program that some tests use is installed. */
inline bool haveProgram (const juce::String& name)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray { "sh", "-c", "command -v " + name })
           && which.readAllProcessOutput().isNotEmpty();
}

} // namespace tarv::render::testing
