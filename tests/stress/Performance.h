#pragma once

#include "processor/TarvProcessor.h"
#include "support/OutputBound.h"

#include <cstdint>
#include <random>
#include <string>

namespace tarv::stress
{
using tarv::test::outputBound;

/** What a performance did. */
struct PerformanceFigures
{
    std::int64_t frames = 0;
    std::int64_t blocks = 0;
    int captures = 0;
    int releases = 0;
    int tightenMoves = 0;
    int modeSwitches = 0;
    int tempoChanges = 0;
    int noteLengthChanges = 0;
    int soundChanges = 0;
    int stateRestores = 0;
    float peak = 0.0f;

    double minutes (double sampleRate) const { return static_cast<double> (frames) / sampleRate / 60.0; }
    std::string summary (double sampleRate) const;
};

/** A performer at the plug-in, drawn from a seeded random generator: captures and releases
    every few seconds, tighten moves glided over many blocks, switches
    between manual and automatic tightening, tempo changes from the host
    and the manual tempo, new note lengths, new sounds (crush, filter,
    drive, chorus, phaser, delay, room, decay, mix, output) and now and then
    a state save and restore. The same randomSeed gives the same performance, so
    two processors can be played identically. It decides only from time,
    never from what the processor outputs. */
class RandomPerformer
{
public:
    RandomPerformer (TarvProcessor& processor, unsigned randomSeed, double sampleRate);
    ~RandomPerformer();

    /** Applies whatever is due before the next block and returns its size
        (sizes from 0 to 2048 frames, mostly musical ones). */
    int beforeBlock();

    /** Counts the block's frames; call after processBlock. */
    void afterBlock (int numSamples);

    /** The host's tempo this block (its play head). */
    double hostTempo() const noexcept { return tempo; }

    /** Frames since "capture" went off and stayed off; -1 while it is on. */
    std::int64_t framesSinceRelease() const noexcept { return releasedFor; }

    /** True for the block right after a capture press that the engine must
        have taken (capture had been seen off before). */
    bool captureJustPressed() const noexcept { return pressedNow; }

    PerformanceFigures figures;

private:
    class PlayHead;

    void set (const char* id, float plainValue);
    double seconds (double low, double high);
    std::int64_t framesFor (double low, double high)
    {
        return static_cast<std::int64_t> (seconds (low, high) * sampleRate);
    }

    void toggleCapture();
    void startTightenMove();
    void changeTempo();
    void changeNoteLengths();
    void changeSound();
    void saveAndRestore();

    TarvProcessor& processor;
    std::mt19937 random;
    double sampleRate;
    std::unique_ptr<PlayHead> playHead;

    std::int64_t now = 0;
    std::int64_t nextCapture = 0, nextMode = 0, nextTempo = 0, nextNoteLengths = 0, nextSound = 0, nextRestore = 0,
                 nextTighten = 0;
    bool captureOn = false;
    bool manual = true;
    bool pressedNow = false;
    std::int64_t releasedFor = 0;
    float tighten = 0.0f, tightenFrom = 0.0f, tightenTo = 0.0f;
    std::int64_t tightenStart = 0, tightenLength = 0;
    double tempo = 120.0;
};

/** Music-like input within full scale: a kick on every beat, a bass line,
    noise hats, now and then a stretch of full-scale square wave or
    silence. */
class MusicSource
{
public:
    MusicSource (unsigned randomSeed, double sampleRate);

    /** Fills both channels of the buffer's first numSamples frames. */
    void fill (juce::AudioBuffer<float>& buffer, int numSamples, double tempo);

private:
    std::mt19937 random;
    double sampleRate;
    std::int64_t position = 0;
    double beatPhase = 0.0;
    double bassHz = 55.0;
    int section = 0;
    std::int64_t sectionEnd = 0;
};

/** The engine's invariants after a block; the empty string when they all
    hold, else what broke. */
std::string checkInvariants (const TarvProcessor& processor, const juce::AudioBuffer<float>& output, int numSamples);
} // namespace tarv::stress
