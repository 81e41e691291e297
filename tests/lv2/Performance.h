#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lv2test
{
/** A parameter change in the parameter's plain units (a choice takes its
    index), keyed by the parameter's string ID. */
struct Change
{
    std::string id;
    float value;
};

/** What the host does in one block: its length, the tempo it reports and
    the parameter changes it sends at the block's start. */
struct Block
{
    int numFrames;
    double tempo;
    std::vector<Change> changes;
};

/** A performance, block by block, played into the same input. */
struct Performance
{
    double sampleRate;
    int maxBlockLength;
    std::vector<Block> blocks;

    std::int64_t numFrames() const;
};

/** Twelve seconds at 48 kHz of a player's moves through every part of the
    plug-in: two captures in manual mode with tighten moved during the loop,
    one with the automatic sweep, every effect and filter mode, bit crush,
    a host tempo that changes, and a manual tempo. Blocks of several lengths
    up to 512 frames. */
Performance variedPerformance();

/** Stereo input for frames [first, first + numFrames): a decaying tone burst
    on every beat at 120 BPM, a different pitch per channel, over quiet noise
    from a fixed random start, so a capture finds onsets and the effects have
    something to colour. */
std::vector<std::vector<float>> inputBlock (std::int64_t first, int numFrames, double sampleRate);

/** Text that parses back to exactly the same float. */
std::string exactText (float value);
} // namespace lv2test
