/*
 * Builds the test performance and its input signal so that each run and each renderer gets exactly
 * the same material. A fixed score of timed moves is laid over a repeating cycle of block lengths,
 * which gives a list of blocks with their tempo and changes. The input is computed from the
 * absolute frame number with no state between calls, so where the blocks are cut does not alter
 * it.
 */
#include "Performance.h"

#include <cmath>
#include <cstdio>

namespace lv2test
{
namespace
{
// Changes that belong together in time. The score must stay sorted by seconds, because it is read
// with an index that just moves forward.
struct Move
{
    double seconds;
    std::vector<Change> changes;
};

/** The score; a move takes effect at the first block that starts at or after
    its time, as a host applies automation. */
const std::vector<Move> score {
    { 0.0, { { "decay", 60.0f }, { "host", 1.0f } } },
    { 1.0, { { "capture", 1.0f } } },
    { 1.5, { { "tighten", 40.0f } } },
    { 2.0, { { "chorus", 0.5f }, { "phaser", 0.4f }, { "drive", 0.3f } } },
    { 2.5, { { "filterMode", 2.0f }, { "cutoff", 1200.0f }, { "resonance", 0.6f } } },
    { 3.0, { { "delay", 0.5f }, { "room", 0.4f }, { "roomTime", 2.5f }, { "roomTone", 0.3f } } },
    { 3.5, { { "crush", 0.4f }, { "tighten", 70.0f } } },
    { 4.0, { { "capture", 0.0f } } },
    { 4.5, { { "start", 1.0f }, { "end", 5.0f }, { "manualMode", 0.0f }, { "sweep", 2.0f } } },
    { 5.0, { { "capture", 1.0f } } },
    { 7.0, { { "filterMode", 1.0f }, { "cutoff", 300.0f }, { "output", -3.0f } } },
    { 8.0, { { "capture", 0.0f }, { "mix", 0.5f } } },
    { 8.5, { { "host", 0.0f }, { "tempo", 140.0f }, { "manualMode", 1.0f }, { "tighten", 20.0f } } },
    { 9.0, { { "capture", 1.0f } } },
    { 10.5, { { "capture", 0.0f } } },
};

constexpr double lengthSeconds = 12.0;
// The cycle adds up to 1970 frames. No entry may exceed the maximum block length of 512 that
// variedPerformance announces.
constexpr int blockLengths[] { 512, 300, 128, 512, 37, 1, 480 };
} // namespace

std::int64_t Performance::numFrames() const
{
    std::int64_t total = 0;
    for (const auto& block : blocks)
        total += block.numFrames;
    return total;
}

Performance variedPerformance()
{
    Performance performance { 48000.0, 512, {} };
    const auto end = static_cast<std::int64_t> (lengthSeconds * performance.sampleRate);

    std::size_t nextMove = 0;
    std::int64_t frame = 0;
    // Blocks are kept whole, so the performance runs past the 576000 frames asked for: 292 cycles
    // reach 575240, then blocks of 512 and 300 end it at 576052.
    for (std::size_t b = 0; frame < end; ++b)
    {
        Block block { blockLengths[b % std::size (blockLengths)], 0.0, {} };

        // Tempos a float holds exactly: LV2's time:Position carries a float.
        block.tempo = frame < static_cast<std::int64_t> (4.5 * performance.sampleRate) ? 120.0 : 96.5;

        // The loop takes in each move that has come due, in score order. The move at 1.0 s is due
        // at frame 48000 and goes into the block that starts at 48092, the first start not before
        // it.
        while (nextMove < score.size()
               && score[nextMove].seconds * performance.sampleRate <= static_cast<double> (frame))
        {
            block.changes.insert (block.changes.end(), score[nextMove].changes.begin(), score[nextMove].changes.end());
            ++nextMove;
        }

        frame += block.numFrames;
        performance.blocks.push_back (std::move (block));
    }
    return performance;
}

std::vector<std::vector<float>> inputBlock (std::int64_t first, int numFrames, double sampleRate)
{
    // At 48 kHz a beat is 24000 frames, or half a second. Both tones complete whole cycles in that
    // time, 110 and 165, so each burst starts at phase zero.
    const double beatFrames = sampleRate * 60.0 / 120.0;
    std::vector<std::vector<float>> block (2, std::vector<float> (static_cast<std::size_t> (numFrames)));

    for (int n = 0; n < numFrames; ++n)
    {
        const auto frame = first + n;
        const double sinceBeat = std::fmod (static_cast<double> (frame), beatFrames) / sampleRate;
        const double envelope = std::exp (-sinceBeat * 18.0);

        // A 32-bit linear congruential generator, so every run hears the same noise.
        const auto state = static_cast<std::uint32_t> (frame) * 1664525u + 1013904223u;
        // The top 24 bits of the state give a fraction from 0 up to but not including 1, which
        // becomes noise between -0.01 and 0.01. Both channels get the same noise.
        const double noise = (static_cast<double> (state >> 8) / 16777216.0 - 0.5) * 0.02;

        for (int c = 0; c < 2; ++c)
        {
            const double frequency = c == 0 ? 220.0 : 330.0;
            const double tone =
                0.7 * envelope * std::sin (2.0 * M_PI * frequency * static_cast<double> (frame) / sampleRate);
            block[static_cast<std::size_t> (c)][static_cast<std::size_t> (n)] = static_cast<float> (tone + noise);
        }
    }
    return block;
}

std::string exactText (float value)
{
    char text[32];
    // Nine significant digits are enough to identify any finite float: 0.1f becomes 0.100000001.
    std::snprintf (text, sizeof (text), "%.9g", static_cast<double> (value));
    return text;
}
} // namespace lv2test
