#include "FlacInput.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>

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
        // The decoder reads through callbacks, not libFLAC's own file
        // functions: a framework that compiles its own copy of libFLAC
        // (JUCE 7.0.12 does, without those functions) then serves every call.
        stream = file.createInputStream();
        decoder.reset (FLAC__stream_decoder_new());
        if (stream == nullptr || decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder.get(), readCallback, seekCallback, tellCallback,
                                                 lengthCallback, eofCallback, writeCallback, metadataCallback,
                                                 errorCallback, this)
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
                scratch[static_cast<size_t> (i)] =
                    static_cast<int> (static_cast<juce::uint32> (samples[channel][i]) << shift);
            juce::FloatVectorOperations::convertFixedToFloat (pending.getWritePointer (channel), scratch.data(),
                                                              1.0f / static_cast<float> (0x7fffffff), length);
        }
    }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                       void* self)
    {
        auto& in = *static_cast<FlacInput*> (self)->stream;
        const auto wanted = static_cast<int> (std::min<size_t> (*bytes, 1 << 20));
        const int got = in.read (buffer, wanted);
        *bytes = static_cast<size_t> (std::max (got, 0));
        if (got > 0)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        return in.isExhausted() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
    {
        return static_cast<FlacInput*> (self)->stream->setPosition (static_cast<juce::int64> (offset))
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
    {
        *offset = static_cast<FLAC__uint64> (static_cast<FlacInput*> (self)->stream->getPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* self)
    {
        const auto total = static_cast<FlacInput*> (self)->stream->getTotalLength();
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *length = static_cast<FLAC__uint64> (total);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* self)
    {
        return static_cast<FlacInput*> (self)->stream->isExhausted() ? 1 : 0;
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

    std::unique_ptr<juce::FileInputStream> stream;
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder; // declared after the stream it reads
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
