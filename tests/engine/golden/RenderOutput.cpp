// tarv-render-output NAME OUT: renders one of the golden performances
// through tarv::Engine and writes every output sample, left and right
// interleaved, as raw little-endian 32-bit floats. The inputs are made here
// and by PerformanceScript from fixed random starts, with the engine's own maths, so
// every build of the engine (Linux, Windows, either compiler) must write the
// same bytes; CheckGoldenRenders.cmake holds their SHA-256.
//   long:         the bit-exact suite's random performance, 60 s at 48 kHz in
//                 512-frame blocks, then 30 s at 44.1 kHz in varied blocks with
//                 mono ones, then 20 s at 96 kHz in 64-frame blocks with
//                 denormals kept
//   every-effect: 6 s at 48 kHz in 64-frame blocks of a loop with every effect
//                 at full, crush at a half and "tighten" moving
// tarv-render-output OUT renders "long" (as before).
// tarv-render-output compare A B LIMIT: how far two such renders differ;
// fails when any sample differs by more than LIMIT, or at all when LIMIT is 0.
#include "engine/Engine.h"
#include "engine/Maths.h"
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
    return (limit == 0.0 ? differing == 0 : largest <= limit) ? 0 : 1;
}

void writeFrames (std::FILE* out, const std::vector<float>& left, const std::vector<float>& right, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float frame[2] = { left[static_cast<std::size_t> (i)], right[static_cast<std::size_t> (i)] };
        std::fwrite (frame, sizeof (float), 2, out);
    }
}

/** One PerformanceScript through a fresh engine, as the bit-exact suite plays it. */
void renderScript (std::FILE* out, double sampleRate, int blockSize, tarv::test::PerformanceScript::Blocks blocks,
                   bool flushDenormals, double seconds, unsigned randomStart)
{
    tarv::test::DenormalMode mode (flushDenormals);
    auto engine = std::make_unique<tarv::Engine>();
    engine->prepare (sampleRate);
    tarv::test::PerformanceScript script (sampleRate, blockSize, blocks, seconds, randomStart);
    tarv::test::PerformanceScript::Block block;
    tarv::Settings settings;
    std::vector<float> left, right;
    while (script.next (block, left, right, settings))
    {
        if (block.resetFirst)
            engine->reset();
        // A mono block is one buffer for both sides: the engine leaves the
        // right-hand result in it, which is what is written twice.
        engine->process (left.data(), block.mono ? left.data() : right.data(), block.frames, settings);
        writeFrames (out, left, block.mono ? left : right, block.frames);
    }
}

void renderLong (std::FILE* out)
{
    using Blocks = tarv::test::PerformanceScript::Blocks;
    renderScript (out, 48000.0, 512, Blocks::fixed, true, 60.0, 1u);
    renderScript (out, 44100.0, 333, Blocks::varied, true, 30.0, 2u);
    renderScript (out, 96000.0, 64, Blocks::fixed, false, 20.0, 3u);
}

/** A plucked chord with a click on every beat, captured after a second and
    looped with every effect at full while "tighten" sweeps up and down. */
void renderEveryEffect (std::FILE* out)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    tarv::test::DenormalMode mode (true);
    auto engine = std::make_unique<tarv::Engine>();
    engine->prepare (rate);

    tarv::Settings settings;
    settings.bpm = 128.0;
    settings.initialBeats = 1.0;
    settings.minimumBeats = 0.0625;
    settings.crush = 0.5f;
    settings.cutoffHz = 2400.0f;
    settings.resonance = 0.6f;
    settings.filterMode = 2;
    settings.drive = 1.0f;
    settings.chorus = 1.0f;
    settings.phaser = 1.0f;
    settings.delay = 1.0f;
    settings.roomMix = 1.0f;
    settings.roomTime = 4.0f;
    settings.roomTone = 0.3f;
    settings.manualMode = true;
    settings.decay = 0.5f;
    settings.outputGain = tarv::maths::pow (10.0f, -3.0f * 0.05f);

    constexpr double twoPi = 6.28318530718;
    const double framesPerBeat = 60.0 * rate / settings.bpm;
    std::vector<float> left (blockSize), right (blockSize);
    long frame = 0;
    for (int blockIndex = 0; blockIndex < static_cast<int> (6.0 * rate) / blockSize; ++blockIndex)
    {
        const double seconds = static_cast<double> (frame) / rate;
        settings.capture = seconds >= 1.0 && seconds < 5.5;
        const double sweep = 0.5 - 0.5 * tarv::maths::cos (twoPi * 0.4 * seconds);
        settings.tighten = static_cast<float> (sweep);
        settings.cutoffHz = static_cast<float> (300.0 * tarv::maths::pow (40.0, sweep));
        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            const double t = static_cast<double> (frame) / rate;
            const double beatPhase = static_cast<double> (frame) / framesPerBeat;
            const double sinceBeat =
                (beatPhase - static_cast<double> (static_cast<long> (beatPhase))) * framesPerBeat / rate;
            const double pluck = tarv::maths::exp (-6.0 * sinceBeat);
            const double chord = tarv::maths::sin (twoPi * 220.0 * t) + 0.6 * tarv::maths::sin (twoPi * 277.18 * t)
                                 + 0.4 * tarv::maths::sin (twoPi * 329.63 * t);
            const double click = sinceBeat < 0.002 ? 0.9 : 0.0;
            left[static_cast<std::size_t> (i)] = static_cast<float> (0.3 * pluck * chord + click);
            right[static_cast<std::size_t> (i)] = static_cast<float> (0.3 * pluck * chord - 0.5 * click);
        }
        engine->process (left.data(), right.data(), blockSize, settings);
        writeFrames (out, left, right, blockSize);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 5 && std::strcmp (argv[1], "compare") == 0)
        return compare (argv[2], argv[3], std::atof (argv[4]));
    const char* name = argc == 2 ? "long" : argc == 3 ? argv[1] : "";
    const bool known = std::strcmp (name, "long") == 0 || std::strcmp (name, "every-effect") == 0;
    if (! known)
    {
        std::fprintf (stderr, "usage: tarv-render-output [long | every-effect] OUT | compare A B LIMIT\n");
        return 2;
    }
    std::FILE* out = std::fopen (argv[argc - 1], "wb");
    if (out == nullptr)
        return 2;
    if (std::strcmp (name, "long") == 0)
        renderLong (out);
    else
        renderEveryEffect (out);
    return std::fclose (out) == 0 ? 0 : 2;
}
