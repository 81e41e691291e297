// Fuzzes TarvProcessor::processBlock: the input is a little program of
// preparations at any sample rate, blocks of 0 to 8192 frames in mono or
// stereo with any samples (bounded audio, full-scale squares or raw float
// bits: NaN, infinities, denormals, huge numbers), parameter changes through
// the parameter objects and raw values the objects would never hold, host
// tempos of any double, state round trips and reset requests.
//
// Properties, after every block:
// - no crash, no sanitizer report, no hang (libFuzzer's -timeout);
// - every output sample is finite, whatever came in;
// - |output| <= 1000 x the largest input magnitude the engine takes (at
//   least 1) since the processor was made: 1000 is the bound for full-scale
//   input (tests/validation/HostPerformer.h), and the chain is linear or
//   compressing at any level;
// - the published tempo lies within 30..300 BPM, the published loop length
//   is 0 without a loop and the loop's length in ms with one;
// - while a loop plays: 16 <= minimum <= loop length <= initial length <
//   capacity, the play position lies in the loop and the onset in the
//   region; the gate stays within 0..1.

#include "FuzzSupport.h"
#include "processor/TarvProcessor.h"
#include "support/ProcessorProbe.h"
#include "support/RawParameterValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace
{
using tarv::fuzz::require;
using tarv::test::ProcessorProbe;

constexpr int largestBlock = 8192;
constexpr std::int64_t framesPerInput =
    32768; // 4 s at 8 kHz, 0.7 s at 48 kHz: a recording, a capture and a loop, and quick runs
constexpr float engineInputLimit = 1.0e30f; // larger input samples count as 0

/** Reads the program front to back; an exhausted input reads as zeros. */
class Reader
{
public:
    Reader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool done() const noexcept { return position >= size; }

    template <typename T>
    T read()
    {
        T value {};
        const auto n = std::min (sizeof (T), size - std::min (size, position));
        std::memcpy (&value, data + position, n);
        position += sizeof (T);
        return value;
    }

    float readFloat() { return bitsAs<float> (read<std::uint32_t>()); }
    double readDouble() { return bitsAs<double> (read<std::uint64_t>()); }

    template <typename T, typename Bits>
    static T bitsAs (Bits bits)
    {
        static_assert (sizeof (T) == sizeof (Bits));
        T value;
        std::memcpy (&value, &bits, sizeof (T));
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

/** The play head a host hands over: none, one without a tempo, or one with any tempo. */
class FuzzedPlayHead : public juce::AudioPlayHead
{
public:
    bool reportsTempo = true;
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (reportsTempo)
            info.setBpm (bpm);
        return info;
    }
};

double rateFor (Reader& in)
{
    const double common[] { 8000.0, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const auto choice = in.read<std::uint8_t>() % 8u;
    return choice < 7 ? common[choice] : in.readDouble(); // any double: 0, negative, NaN, infinite, huge
}

enum Op : std::uint8_t
{
    block,
    setNormalised,
    setRaw,
    hostTempo,
    stateRoundTrip,
    prepare,
    requestReset,
    toggleCapture,
    numOps
};

enum InputKind : std::uint8_t
{
    silence,
    square,
    shortSamples, // 16-bit samples, within full scale
    floatBits,    // any 32-bit pattern
    constant,
    numKinds
};

/** The rate the engine runs at for a rate a host asks for. */
double engineRateFor (double hostRate)
{
    return std::isnan (hostRate) ? 48000.0 : std::clamp (hostRate, 8000.0, 384000.0);
}

/** One processor per engine rate, made and prepared on first use. Sizing
    the rings is most of the cost of an input, and a prepared processor
    whose engine is reset and whose parameters are back at their defaults
    behaves as a fresh one: a reset makes the old ring contents unreachable. */
TarvProcessor& processorFor (double hostRate)
{
    static std::map<double, std::unique_ptr<TarvProcessor>> processors;
    auto& slot = processors[engineRateFor (hostRate)];
    if (slot == nullptr)
    {
        slot = std::make_unique<TarvProcessor>();
        slot->prepareToPlay (hostRate, largestBlock);
    }

    for (auto* parameter : slot->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    slot->setRateAndBufferSizeDetails (hostRate, largestBlock);
    ProcessorProbe::requestReset (*slot);
    return *slot;
}

class Session
{
public:
    explicit Session (Reader& r) : in (r), processor (&processorFor (rateFor (in)))
    {
        processor->setPlayHead (&playHead);
        buffer.setSize (2, largestBlock);
    }

    ~Session() { processor->setPlayHead (nullptr); }

    void run()
    {
        while (! in.done())
        {
            switch (in.read<std::uint8_t>() % numOps)
            {
                case block: processOneBlock(); break;
                case setNormalised:
                    setParameter (in.read<std::uint8_t>(), static_cast<float> (in.read<std::uint16_t>()) / 65535.0f);
                    break;
                case setRaw:
                    tarv::test::rawValue (*processor,
                                          in.read<std::uint8_t>() % static_cast<std::size_t> (tarv::numParameters))
                        .store (in.readFloat());
                    break;
                case hostTempo: changeTempo(); break;
                case stateRoundTrip: roundTripState(); break;
                case prepare: prepareAt (rateFor (in)); break;
                case requestReset: ProcessorProbe::requestReset (*processor); break;
                default:
                    setParameter (0,
                                  tarv::test::rawValue (*processor, tarv::Param::capture).load() >= 0.5f ? 0.0f : 1.0f);
                    break;
            }
        }
    }

private:
    /** A host preparing again, at most twice per input (each one sizes the
        rings anew); further requests only reset, as preparing at the same
        rate would. */
    void prepareAt (double rate)
    {
        if (++preparations > 2)
        {
            ProcessorProbe::requestReset (*processor);
            return;
        }
        processor->setRateAndBufferSizeDetails (rate, largestBlock);
        processor->prepareToPlay (rate, largestBlock);
    }

    void setParameter (std::uint8_t index, float normalised)
    {
        processor->getParameters()[index % tarv::numParameters]->setValueNotifyingHost (normalised);
    }

    void changeTempo()
    {
        const auto mode = in.read<std::uint8_t>() % 3u;
        const double bpm = in.readDouble();
        processor->setPlayHead (mode == 0 ? nullptr : &playHead);
        playHead.reportsTempo = mode == 2;
        playHead.bpm = bpm;
    }

    void roundTripState()
    {
        // A parameter holding NaN (only a raw store or a host sending NaN as
        // a normalised value puts one there) is saved by JUCE's
        // serialiseDouble, which casts it to int: undefined behaviour in
        // the framework, not in the processor. The round trip waits for
        // finite values.
        for (std::size_t i = 0; i < tarv::parameterIds.size(); ++i)
            if (std::isnan (tarv::test::rawValue (*processor, i).load()))
                return;

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    void fillInput (int numChannels, int numSamples)
    {
        const auto kind = in.read<std::uint8_t>() % numKinds;
        // Inputs repeat a pattern of up to 64 samples, so long blocks need few bytes.
        float pattern[64] {};
        int patternLength = 1;
        switch (kind)
        {
            case square:
            {
                const int half = 1 + in.read<std::uint8_t>();
                const float level = static_cast<float> (in.read<std::uint8_t>()) / 255.0f;
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < numSamples; ++i)
                        buffer.setSample (c, i, (i / half) % 2 == 0 ? level : -level);
                return;
            }
            case shortSamples:
            case floatBits:
                patternLength = std::clamp (numSamples, 1, 64);
                for (int i = 0; i < patternLength; ++i)
                    pattern[i] =
                        kind == floatBits ? in.readFloat() : static_cast<float> (in.read<std::int16_t>()) / 32768.0f;
                break;
            case constant: pattern[0] = static_cast<float> (in.read<std::int8_t>()) / 127.0f; break;
            default: break;
        }
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, pattern[(i + 7 * c) % patternLength]);
    }

    void processOneBlock()
    {
        const int numSamples = in.read<std::uint16_t>() % (largestBlock + 1);
        const int numChannels = in.read<std::uint8_t>() % 2 == 0 ? 2 : 1;
        if (frames + numSamples > framesPerInput)
            return;

        buffer.setSize (numChannels, numSamples, false, false, true);
        fillInput (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                if (const float x = std::abs (buffer.getSample (c, i)); x <= engineInputLimit)
                    loudestInput = std::max (loudestInput, x);

        processor->processBlock (buffer, midi);
        frames += numSamples;
        check (numChannels, numSamples);
    }

    void check (int numChannels, int numSamples) const
    {
        const float bound = 1000.0f * loudestInput;
        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float y = buffer.getSample (c, i);
                require (std::isfinite (y), "an output sample is not finite");
                require (std::abs (y) <= bound, "an output sample is beyond the bound");
            }
        }

        const float tempo = processor->publishedTempo();
        require (tempo >= 30.0f && tempo <= 300.0f, "the published tempo is outside 30..300");

        const auto& e = ProcessorProbe::engine (*processor);
        require (e.state().glides.gate() >= 0.0f && e.state().glides.gate() <= 1.0f, "the gate is outside 0..1");
        if (! e.state().looping)
        {
            require (processor->publishedLoopMs() == 0.0f, "a loop length is published without a loop");
            return;
        }

        require (16 <= e.state().minimumLength && e.state().minimumLength <= e.state().loopLength
                     && e.state().loopLength <= e.state().initialLength
                     && e.state().initialLength <= e.state().capacity - 1,
                 "the loop lengths are out of order");
        require (0 <= e.state().playPosition && e.state().playPosition < e.state().loopLength,
                 "the play position is outside the loop");
        require (0 <= e.state().onsetOffset && e.state().onsetOffset < e.state().initialLength,
                 "the onset is outside the region");

        // At an absurdly high host rate the length in ms is a denormal,
        // which the block, running with flush-to-zero, publishes as 0.
        const auto expectedMs =
            static_cast<float> (static_cast<double> (e.state().loopLength) * 1000.0 / processor->getSampleRate());
        const float publishedMs = processor->publishedLoopMs();
        require (publishedMs == expectedMs || (std::isnan (publishedMs) && std::isnan (expectedMs))
                     || (std::fpclassify (expectedMs) == FP_SUBNORMAL && publishedMs == 0.0f),
                 "the published loop length is not the loop's");
    }

    Reader& in;
    TarvProcessor* processor;
    int preparations = 0;
    FuzzedPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::int64_t frames = 0;
    float loudestInput = 1.0f;
};

/** Writes seeds in the program's own encoding. */
class Program
{
public:
    Program& byte (std::uint8_t b)
    {
        bytes.push_back (b);
        return *this;
    }

    template <typename T>
    Program& value (T v)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*> (&v);
        bytes.insert (bytes.end(), p, p + sizeof (T));
        return *this;
    }

    Program& rate (std::uint8_t choice) { return byte (choice); }
    Program& absurdRate (double hz) { return byte (7).value (hz); }
    Program& squareBlock (std::uint16_t n, std::uint8_t half = 40, bool mono = false)
    {
        return byte (block).value (n).byte (mono ? 1 : 0).byte (square).byte (half).byte (255);
    }
    Program& rawBlock (std::uint16_t n, std::initializer_list<float> samples)
    {
        byte (block).value (n).byte (0).byte (floatBits);
        for (const float s : samples)
            value (s);
        return *this;
    }
    Program& set (std::uint8_t index, double normalised)
    {
        return byte (setNormalised).byte (index).value (static_cast<std::uint16_t> (normalised * 65535.0));
    }
    Program& raw (std::uint8_t index, float v) { return byte (setRaw).byte (index).value (v); }
    Program& tempo (std::uint8_t mode, double bpm) { return byte (hostTempo).byte (mode).value (bpm); }
    Program& op (Op o) { return byte (o); }

    void write (const juce::File& dir, const juce::String& name) const
    {
        tarv::fuzz::writeSeed (dir, name, bytes.data(), bytes.size());
    }

private:
    std::vector<std::uint8_t> bytes;
};

constexpr std::uint8_t captureIndex = 0, manualModeIndex = 15, tightenIndex = 16, crushIndex = 5, roomIndex = 14,
                       delayIndex = 13, resonanceIndex = 19, filterModeIndex = 18;
} // namespace

void tarv::fuzz::writeSeeds (const juce::File& dir)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Record, capture, tighten by hand, sweep, release.
    Program()
        .rate (4)
        .squareBlock (8192)
        .squareBlock (8192)
        .set (captureIndex, 0.0)
        .squareBlock (0)
        .set (captureIndex, 1.0)
        .squareBlock (4096)
        .set (tightenIndex, 0.7)
        .set (crushIndex, 1.0)
        .squareBlock (512)
        .set (manualModeIndex, 0.0)
        .squareBlock (8192)
        .set (captureIndex, 0.0)
        .squareBlock (1024)
        .write (dir, "perform");

    // Loud effects on a captured square, with tempo changes from the host.
    Program()
        .rate (3)
        .set (resonanceIndex, 1.0)
        .set (filterModeIndex, 0.5)
        .set (roomIndex, 1.0)
        .set (delayIndex, 1.0)
        .tempo (2, 90.0)
        .squareBlock (8192, 200)
        .op (toggleCapture)
        .squareBlock (8192, 3)
        .tempo (2, 1.0e300)
        .squareBlock (8192, 77, true)
        .tempo (1, 0.0)
        .squareBlock (7)
        .write (dir, "effects");

    // Samples that are not audio, and controls that no parameter holds.
    Program()
        .rate (0)
        .rawBlock (64, { nan, inf, -inf, 1.0e-42f, -3.0e38f, 0.5f, 1.0e31f, -0.25f })
        .op (toggleCapture)
        .rawBlock (64, { 1.0f, -1.0f })
        .raw (tightenIndex, nan)
        .raw (3, -inf)   // "sweep"
        .raw (1, 1.0e9f) // "start"
        .raw (7, 1.0f)   // "host"
        .tempo (2, std::numeric_limits<double>::quiet_NaN())
        .rawBlock (512, { 0.9f, nan })
        .write (dir, "bad-numbers");

    // State round trips, resets and preparations at absurd rates while looping.
    Program()
        .absurdRate (std::numeric_limits<double>::quiet_NaN())
        .squareBlock (2048)
        .op (toggleCapture)
        .squareBlock (2048)
        .op (stateRoundTrip)
        .squareBlock (1)
        .op (toggleCapture)
        .op (toggleCapture)
        .squareBlock (256)
        .op (requestReset)
        .squareBlock (0)
        .op (prepare)
        .byte (7)
        .value (-1.0e12)
        .squareBlock (3000, 9, true)
        .write (dir, "lifecycle");
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Reader in (data, size);
    Session session (in);
    session.run();
    return 0;
}
