#include "FlacInput.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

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
    FlacInput (std::unique_ptr<FileDescriptor> descriptor, bool isPipe) : fd (std::move (descriptor)), pipe (isPipe) {}

    bool open()
    {
        // The decoder reads through callbacks, not libFLAC's own file
        // functions: a framework that compiles its own copy of libFLAC
        // (JUCE 7.0.12 does, without those functions) then serves every call.
        decoder.reset (FLAC__stream_decoder_new());
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder.get(), readCallback, pipe ? nullptr : seekCallback,
                                                 pipe ? nullptr : tellCallback, pipe ? nullptr : lengthCallback,
                                                 eofCallback, writeCallback, metadataCallback, errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;
        FLAC__stream_decoder_process_until_end_of_metadata (decoder.get());
        return haveStreamInfo && numChannels > 0 && bitsPerSample >= 4 && bitsPerSample <= 32;
    }

    int getNumChannels() const override { return numChannels; }
    double getSampleRate() const override { return sampleRate; }
    std::optional<juce::int64> getExpectedLength() const override { return getPromisedLength(); }
    std::optional<juce::int64> getPromisedLength() const override
    {
        return totalSamples > 0 ? std::optional<juce::int64> (totalSamples) : std::nullopt;
    }
    std::optional<juce::int64> getLengthBound() const override { return getPromisedLength(); }
    std::vector<DamagedStretch> getDamage() const override { return damage; }
    juce::String describeFormat() const override { return "FLAC, " + juce::String (bitsPerSample) + "-bit"; }

private:
    int readNext (juce::AudioBuffer<float>& block, int numSamples) override
    {
        int done = 0;
        while (done < numSamples)
        {
            if (pendingStart == pending.getNumSamples() && silenceToGive == 0 && ! decodeNextFrame())
                break;
            const int count = static_cast<int> (std::min<juce::int64> (
                numSamples - done, silenceToGive > 0 ? silenceToGive : pending.getNumSamples() - pendingStart));
            for (int channel = 0; channel < numChannels; ++channel)
            {
                if (silenceToGive > 0)
                    block.clear (channel, done, count);
                else
                    block.copyFrom (channel, done, pending, channel, pendingStart, count);
            }
            if (silenceToGive > 0)
                silenceToGive -= count;
            else
                pendingStart += count;
            done += count;
        }
        return done;
    }

    /** Decodes until a frame arrives; false at the end of the stream, or
        where the stream is damaged beyond what libFLAC can skip. libFLAC
        1.4 answers a lost frame by handing on silent frames in its place
        before the next good one, all in one call: after an error, every
        frame of a call but its last stands for damage. */
    bool decodeNextFrame()
    {
        pending.setSize (numChannels, 0, false, false, true);
        pendingStart = 0;
        while (! finished && pending.getNumSamples() == 0 && silenceToGive == 0)
        {
            framesOfCall.clear();
            const bool ok = FLAC__stream_decoder_process_single (decoder.get()) != 0;
            const auto state = FLAC__stream_decoder_get_state (decoder.get());
            finished = ! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED;
            if (errorSeen && ! framesOfCall.empty())
            {
                // The good frame that ends such a call can come out silent
                // too (libFLAC 1.4.2 gives the frame where it found its way
                // again as silence): a whole silent frame counts with the
                // rest. Before 1.4 the one frame after a checksum error is
                // that frame, as silence.
                auto damaged = framesOfCall.size() - 1;
                if (lastFrameSilent || (crcFailed && framesOfCall.size() == 1))
                    damaged = framesOfCall.size();
                for (size_t i = 0; i < damaged; ++i)
                    noteDamage (framesOfCall[i].start, framesOfCall[i].length);
                errorSeen = crcFailed = false;
            }
        }
        return pending.getNumSamples() > 0 || silenceToGive > 0;
    }

    /** Places a decoded frame at its own sample number after what is
        pending: a gap before it (frames that libFLAC could not find, in
        libFLAC before 1.4) becomes silence, and a frame that claims a place
        already given is cut to what is new. */
    void takeFrame (const FLAC__Frame& frame, const FLAC__int32* const* samples)
    {
        const auto length = static_cast<juce::int64> (frame.header.blocksize);
        auto first = frame.header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                         ? static_cast<juce::int64> (frame.header.number.sample_number)
                         : position;
        const bool plausible = totalSamples > 0 ? first + length <= totalSamples : first - position <= maxGapFrames();
        if (! plausible || frame.header.channels != static_cast<unsigned> (numChannels))
            return; // a header that passed its own checksum by chance: no place for it

        const int already = pending.getNumSamples();
        if (first > position)
        {
            const auto gap = first - position;
            noteDamage (position, gap);
            if (already == 0 && silenceToGive == 0)
                silenceToGive = gap;
            else if (gap <= maxGapFrames())
                appendSilence (static_cast<int> (gap));
            else
                return;
            position = first;
        }
        const auto skip = std::min (length, position - first);
        if (skip >= length)
            return;

        const int kept = static_cast<int> (length - skip);
        framesOfCall.push_back ({ position, kept });
        const int at = pending.getNumSamples();
        const int shift = 32 - bitsPerSample;
        pending.setSize (numChannels, at + kept, true, false, true);
        scratch.resize (static_cast<size_t> (kept));
        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < kept; ++i)
                scratch[static_cast<size_t> (i)] =
                    static_cast<int> (static_cast<juce::uint32> (samples[channel][skip + i]) << shift);
            juce::FloatVectorOperations::convertFixedToFloat (pending.getWritePointer (channel, at), scratch.data(),
                                                              1.0f / static_cast<float> (0x7fffffff), kept);
        }
        position += kept;
        lastFrameSilent = true;
        for (int channel = 0; channel < numChannels && lastFrameSilent; ++channel)
            lastFrameSilent = std::all_of (samples[channel] + skip, samples[channel] + length,
                                           [] (FLAC__int32 sample) { return sample == 0; });
    }

    void appendSilence (int count)
    {
        const int at = pending.getNumSamples();
        pending.setSize (numChannels, at + count, true, false, true);
        pending.clear (at, count);
    }

    /** Without a total, a jump of more than this is taken as a damaged
        header rather than as lost frames. */
    juce::int64 maxGapFrames() const { return 64 * std::max (maxBlockSize, 4096); }

    void noteDamage (juce::int64 start, juce::int64 length)
    {
        if (! damage.empty() && damage.back().start + damage.back().length == start)
            damage.back().length += length;
        else
            damage.push_back ({ start, length });
    }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                       void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        for (;;)
        {
            const auto got = ::read (input.fd->get(), buffer, *bytes);
            if (got < 0 && errno == EINTR)
                continue;
            *bytes = static_cast<size_t> (std::max<ssize_t> (got, 0));
            if (got > 0)
                return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
            input.atEnd = got == 0;
            return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        input.atEnd = false;
        return ::lseek (input.fd->get(), static_cast<off_t> (offset), SEEK_SET) >= 0
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
    {
        const auto position = ::lseek (static_cast<FlacInput*> (self)->fd->get(), 0, SEEK_CUR);
        if (position < 0)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = static_cast<FLAC__uint64> (position);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* self)
    {
        struct stat status
        {
        };
        if (::fstat (static_cast<FlacInput*> (self)->fd->get(), &status) != 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
        *length = static_cast<FLAC__uint64> (status.st_size);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* self)
    {
        return static_cast<FlacInput*> (self)->atEnd ? 1 : 0;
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
        input.maxBlockSize = static_cast<int> (info.max_blocksize);
        input.haveStreamInfo = true;
    }

    // Before libFLAC 1.4 a frame that fails its checksum arrives next, as
    // silence; lost sync and bad headers make libFLAC skip ahead, and the
    // next good frame's sample number says how much was lost. An error that
    // no frame follows is the end of the data, not damage.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        input.errorSeen = true;
        input.crcFailed = input.crcFailed || status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH;
    }

    std::unique_ptr<FileDescriptor> fd;
    bool pipe;
    bool atEnd = false;
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder; // declared after the file it reads
    bool haveStreamInfo = false;
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 16;
    int maxBlockSize = 0;
    juce::int64 totalSamples = 0;

    juce::AudioBuffer<float> pending; // the decoded frame not yet read
    int pendingStart = 0;
    juce::int64 silenceToGive = 0; // frames of a gap, given before pending
    juce::int64 position = 0;      // frames placed so far, silence included
    bool errorSeen = false, crcFailed = false, lastFrameSilent = false;
    std::vector<DamagedStretch> framesOfCall; // placed by the current process_single
    std::vector<DamagedStretch> damage;
    std::vector<int> scratch;
    bool finished = false;
};
} // namespace

std::unique_ptr<InputFile> openFlacFile (std::unique_ptr<FileDescriptor> descriptor, bool pipe)
{
    auto input = std::make_unique<FlacInput> (std::move (descriptor), pipe);
    if (! input->open())
        return nullptr;
    return input;
}

} // namespace tarv::render
