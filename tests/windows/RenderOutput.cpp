// tarv-render-output OUT: renders the bit-exact suite's long random
// performance (48 kHz, 512-frame blocks, flush-to-zero as the block driver
// sets it) through tarv::Engine and writes every output sample as raw
// 32-bit floats, so that the Windows and the Linux builds can be compared.
// tarv-render-output compare A B LIMIT: how far two such renders differ;
// fails when any sample differs by more than LIMIT.
#include "engine/Engine.h"
#include "engine/PerformanceScript.h"
#include "engine/DenormalMode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
std::vector<float> readRender (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (float));
    return samples;
}

/** Prints the count of samples whose bits differ (every NaN counts as one
    value) and the largest difference; fails when that exceeds limit or one
    render has a NaN where the other has a number. */
int compare (const char* a, const char* b, double limit)
{
    const auto first = readRender (a), second = readRender (b);
    if (first.empty() || first.size() != second.size())
    {
        std::printf ("the renders differ in length: %zu and %zu samples\n", first.size(), second.size());
        return 1;
    }
    std::size_t differing = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        if (std::isnan (first[i]) && std::isnan (second[i]))
            continue;
        if (std::memcmp (&first[i], &second[i], sizeof (float)) != 0)
        {
            ++differing;
            if (std::isnan (first[i]) || std::isnan (second[i]))
                largest = INFINITY;
            largest = std::fmax (largest, std::fabs (static_cast<double> (first[i]) - static_cast<double> (second[i])));
        }
    }
    std::printf ("%zu of %zu samples differ; largest difference %g (%.1f dBFS)\n", differing, first.size(), largest,
                 largest > 0.0 ? 20.0 * std::log10 (largest) : -INFINITY);
    return largest <= limit ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 5 && std::strcmp (argv[1], "compare") == 0)
        return compare (argv[2], argv[3], std::atof (argv[4]));
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tarv-render-output OUT | compare A B LIMIT\n");
        return 2;
    }
    std::FILE* out = std::fopen (argv[1], "wb");
    if (out == nullptr)
        return 2;

    tarv::test::DenormalMode mode (true);
    auto engine = std::make_unique<tarv::Engine>();
    engine->prepare (48000.0);
    tarv::test::PerformanceScript script (48000.0, 512, tarv::test::PerformanceScript::Blocks::fixed, 60.0, 1u);
    tarv::test::PerformanceScript::Block block;
    tarv::Settings settings;
    std::vector<float> left, right;
    while (script.next (block, left, right, settings))
    {
        if (block.resetFirst)
            engine->reset();
        engine->process (left.data(), right.data(), block.frames, settings);
        for (int i = 0; i < block.frames; ++i)
        {
            const float frame[2] = { left[static_cast<std::size_t> (i)], right[static_cast<std::size_t> (i)] };
            std::fwrite (frame, sizeof (float), 2, out);
        }
    }
    return std::fclose (out) == 0 ? 0 : 2;
}
