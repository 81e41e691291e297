#pragma once

#include "engine/Settings.h"

#include <cstdint>
#include <random>
#include <vector>

namespace tarv::test
{

/** A long, varied live performance generated from a seed, block by block:
    scenes of playing (captures, releases, tighten moves, mode switches,
    tempo changes, every control jumping or moving) alternate with silences,
    some short so that the delay and room tails are still ringing when the
    next scene starts, some long enough for the tails to die out to exact
    zero, so that the busy paths, the idle paths and every transition between
    them run; after a host reset, and on a fresh engine, the controls also
    move while every line is still exactly zero. The input also has stretches of denormal-level and signed-zero
    samples and of NaN and infinity; the last scene drives the engine with
    samples near the top of the float range. */
class PerformanceScript
{
public:
    enum class Blocks
    {
        fixed, // every block blockSize frames, stereo
        varied // 0 to 700 frames, a few of them mono
    };

    PerformanceScript (double sampleRate, int blockSize, Blocks pattern, double seconds, unsigned seed);

    struct Block
    {
        int frames = 0;
        bool mono = false; // the host hands one channel: left and right are one buffer
        bool sceneStarts = false; // the first block of a new scene
        bool resetFirst = false; // the host resets the engine before this block (a project restore)
        const char* scene = "";
    };

    /** Writes the next block's input into left and right (resized to the
        block) and updates settings; returns false when the performance is over. */
    bool next (Block& block, std::vector<float>& left, std::vector<float>& right, Settings& settings);

    long framesPlayed() const noexcept { return played; }

private:
    enum class Kind
    {
        playing, // programme material, events at a performer's pace
        tightening, // playing with "tighten" moving every block
        quiet, // denormal-level material and signed zeros
        corrupt, // material with NaN and infinity in it
        shortSilence, // zeros while the tails still ring
        silenceToIdle, // zeros long enough for short tails to die out
        movingSilence, // zeros with the controls moving every block
        extreme // samples near the top of the float range
    };

    struct Scene
    {
        Kind kind;
        long frames;
        bool resetFirst = false;
    };

    void startScene (const Scene& scene, Settings& settings);
    void performerEvents (Settings& settings, int frames);
    void moveControl (Settings& settings);
    float material (int channel);

    float unit() { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); }
    bool chance (double perSecond, int frames);

    double rate;
    int blockSize;
    Blocks pattern;
    std::mt19937 random;
    std::vector<Scene> scenes;
    std::size_t sceneIndex = 0;
    long sceneLeft = 0;
    bool sceneStarted = false;
    bool resetPending = false;
    long played = 0;

    // Material: two rotating phasors, a noise source and a decaying hit.
    double phasorCos[2] { 1.0, 1.0 }, phasorSin[2] { 0.0, 0.0 }, rotCos[2] { 1.0, 1.0 }, rotSin[2] { 0.0, 0.0 };
    float toneLevel = 0.2f, noiseLevel = 0.05f, hitLevel = 0.7f, scale = 1.0f;
    float hitEnvelope = 0.0f, hitDecay = 0.999f;
    double hitsPerSecond = 2.0;
    Kind kind = Kind::playing;
};

} // namespace tarv::test
