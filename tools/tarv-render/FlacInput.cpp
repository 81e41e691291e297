#include "FlacInput.h"

#include <FLAC/stream_decoder.h>

namespace tarv::render
{

namespace
{
struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
};

class FlacInput final : public InputFile
{
public:
    bool open (const juce::File& file)
    {
        decoder.reset (FLAC__stream_decoder_new());
        if (decoder == nullptr
            || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), writeCallback,
                                               metadataCallback, errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;
        FLAC__stream_decoder_process_until_end_of_metadata (decoder.get());
        return haveStreamInfo;
    }

    int getNumChannels() const override { return numChannels; }
    double getSampleRate() const override { return sampleRate; }
    std::optional<juce::int64> getExpectedLength() const override { return getPromisedLength(); }
    std::optional<juce::int64> getPromisedLength() const override
    {
        return totalSamples > 0 ? std::optional<juce::int64> (totalSamples) : std::nullopt;
    }

private:
    int readNext (juce::AudioBuffer<float>& block, int numSamples) override
    {
        int done = 0;
        while (done < numSamples)
        {
            if (pendingStart == pending.getNumSamples() && ! decodeNextFrame())
                break;
            const int count = std::min (numSamples - done, pending.getNumSamples() - pendingStart);
            for (int channel = 0; channel < numChannels; ++channel)
                block.copyFrom (channel, done, pending, channel, pendingStart, count);
            pendingStart += count;
            done += count;
        }
        return done;
    }

    /** Decodes until a frame arrives; false at the end of the stream, or
        where the stream is damaged beyond what libFLAC can skip. */
    bool decodeNextFrame()
    {
        pending.setSize (numChannels, 0, false, false, true);
        pendingStart = 0;
        while (! finished && pending.getNumSamples() == 0)
        {
            const bool ok = FLAC__stream_decoder_process_single (decoder.get()) != 0;
            const auto state = FLAC__stream_decoder_get_state (decoder.get());
            finished = ! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED;
        }
        return pending.getNumSamples() > 0;
    }

    /** Scales as JUCE's FLAC reader does: the sample shifted up to 32 bits,
        then converted with AudioFormatReader's fixed-to-float factor. */
    void takeFrame (const FLAC__Frame& frame, const FLAC__int32* const* samples)
    {
        const int length = static_cast<int> (frame.header.blocksize);
        const int shift = 32 - bitsPerSample;
        pending.setSize (numChannels, length, false, false, true);
        scratch.resize (static_cast<size_t> (length));
        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < length; ++i)
                scratch[static_cast<size_t> (i)] = static_cast<int> (static_cast<juce::uint32> (samples[channel][i]) << shift);
            juce::FloatVectorOperations::convertFixedToFloat (pending.getWritePointer (channel), scratch.data(),
                                                              1.0f / static_cast<float> (0x7fffffff), length);
        }
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* self)
    {
        static_cast<FlacInput*> (self)->takeFrame (*frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
    {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& input = *static_cast<FlacInput*> (self);
        const auto& info = metadata->data.stream_info;
        input.numChannels = static_cast<int> (info.channels);
        input.sampleRate = static_cast<double> (info.sample_rate);
        input.bitsPerSample = static_cast<int> (info.bits_per_sample);
        input.totalSamples = static_cast<juce::int64> (info.total_samples);
        input.haveStreamInfo = true;
    }

    // A lost sync or a bad frame is skipped by libFLAC; the end of the data
    // is what matters here, and it shows as the end of the stream.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder;
    bool haveStreamInfo = false;
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 16;
    juce::int64 totalSamples = 0;

    juce::AudioBuffer<float> pending; // the decoded frame not yet read
    int pendingStart = 0;
    std::vector<int> scratch;
    bool finished = false;
};
} // namespace

std::unique_ptr<InputFile> openFlacFile (const juce::File& file)
{
    auto input = std::make_unique<FlacInput>();
    if (! input->open (file))
        return nullptr;
    return input;
}

} // namespace tarv::render
