/*
 * Plays a processor as a restless user and host would, makes music to feed it, and checks what
 * comes out. For each block the caller asks beforeBlock for the size, fills and processes that
 * many frames, and then calls afterBlock with the same number, which moves the clock that times
 * all the performer's changes. Performer and music source draw from generators of their own, so
 * the same seeds and calls repeat the same session, and two processors can be played alike. After
 * a block, checkInvariants compares the output, the engine's state and the published values with
 * fixed rules.
 */
#include "Performance.h"

#include "support/ProcessorProbe.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tarv::stress
{
namespace
{
constexpr double twoPi = 6.283185307179586;
} // namespace

std::string PerformanceFigures::summary (double sampleRate) const
{
    std::ostringstream out;
    // Together with std::fixed this means two decimals for the minutes and the peak; the counts
    // are whole numbers and not affected.
    out.precision (2);
    out << std::fixed << minutes (sampleRate) << " min of audio in " << blocks << " blocks: " << captures
        << " captures, " << releases << " releases, " << tightenMoves << " tighten moves, " << modeSwitches
        << " mode switches, " << tempoChanges << " tempo changes, " << noteLengthChanges << " note-length changes, "
        << soundChanges << " sound changes, " << stateRestores << " state restores, peak " << peak;
    return out.str();
}

//==============================================================================
class RandomPerformer::PlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    bool reportsTempo = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        // Without this call the position holds no tempo at all, as with a host that does not tell
        // it, which is different from a tempo of 0.
        if (reportsTempo)
            info.setBpm (bpm);
        return info;
    }
};

RandomPerformer::RandomPerformer (TarvProcessor& p, unsigned randomSeed, double rate)
    : processor (p),
      random (randomSeed),
      sampleRate (rate),
      playHead (std::make_unique<PlayHead>())
{
    // The processor keeps a plain pointer to an object the performer owns. The destructor
    // therefore takes it back, and the processor must outlive the performer.
    processor.setPlayHead (playHead.get());
    // First times for each kind of change, counted from frame 0. Every draw advances the one
    // generator, so adding, removing or reordering draws here or later changes the whole session
    // that a seed gives.
    nextCapture = framesFor (0.5, 2.0);
    nextMode = framesFor (4.0, 20.0);
    nextTempo = framesFor (2.0, 15.0);
    nextNoteLengths = framesFor (5.0, 20.0);
    nextSound = framesFor (1.0, 6.0);
    nextRestore = framesFor (20.0, 90.0);
    nextTighten = framesFor (0.5, 3.0);
}

RandomPerformer::~RandomPerformer() { processor.setPlayHead (nullptr); }

void RandomPerformer::set (const char* id, float plainValue)
{
    // Takes the value in the parameter's own units and converts it to the 0..1 range that hosts
    // use. The id must name an existing parameter, as the pointer is used unchecked.
    auto* parameter = processor.parameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

double RandomPerformer::seconds (double low, double high)
{
    return std::uniform_real_distribution<double> (low, high) (random);
}

void RandomPerformer::toggleCapture()
{
    captureOn = ! captureOn;
    set ("capture", captureOn ? 1.0f : 0.0f);
    if (captureOn)
    {
        ++figures.captures;
        pressedNow = true;
        // -1 means not released; a release sets 0, and afterBlock then counts the frames since.
        // pressedNow holds for a single block, because beforeBlock clears it first.
        releasedFor = -1;
        nextCapture = now + framesFor (0.5, 6.0);
    }
    else
    {
        ++figures.releases;
        releasedFor = 0;
        nextCapture = now + framesFor (0.3, 4.0);
    }
}

void RandomPerformer::startTightenMove()
{
    // Starts from the value last set, so the parameter does not jump between moves. The next move
    // is timed from the end of this one, so two moves never overlap.
    tightenFrom = tighten;
    tightenTo = std::uniform_real_distribution<float> (0.0f, 100.0f) (random);
    tightenStart = now;
    tightenLength = framesFor (0.05, 2.0);
    nextTighten = now + tightenLength + framesFor (0.5, 5.0);
    ++figures.tightenMoves;
}

void RandomPerformer::changeTempo()
{
    ++figures.tempoChanges;
    // Of ten draws, 0 to 5 give a host tempo, 6 and 7 a manual tempo with "host" off, 8 a manual
    // tempo with "host" on but none reported, and 9 a host tempo out of range.
    const auto kind = random() % 10;
    if (kind < 6)
    {
        set ("host", 1.0f);
        playHead->reportsTempo = true;
        playHead->bpm = seconds (60.0, 200.0);
    }
    else if (kind < 9)
    {
        set ("host", kind == 8 ? 1.0f : 0.0f);
        playHead->reportsTempo = false; // with "host" on, the manual tempo stays in force
        set ("tempo", static_cast<float> (seconds (30.0, 300.0)));
    }
    else
    {
        set ("host", 1.0f);
        playHead->reportsTempo = true;
        playHead->bpm = random() % 2 == 0 ? 12.0 : 500.0; // outside 30..300, clamped
    }
    // Follows the play head, not the "tempo" parameter: after a manual change it still holds the
    // last host tempo.
    tempo = playHead->bpm;
    nextTempo = now + framesFor (2.0, 15.0);
}

void RandomPerformer::changeNoteLengths()
{
    ++figures.noteLengthChanges;
    // "end" mostly shorter than "start", now and then any of the eight.
    const auto start = static_cast<unsigned> (random() % 6);
    // For a start of 5 the usual draw is 6 plus 0 or 1, so 6 or 7; for a start of 0 it is 1 to 7.
    // The start stays below 6, so the divisor is at least 2 and the sum never passes 7.
    const auto end = random() % 4 == 0 ? random() % 8 : start + 1 + random() % (7 - start);
    set ("start", static_cast<float> (start));
    set ("end", static_cast<float> (end));
    set ("sweep", static_cast<float> (seconds (0.25, 32.0)));
    nextNoteLengths = now + framesFor (5.0, 20.0);
}

void RandomPerformer::changeSound()
{
    ++figures.soundChanges;
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Gives 0 half of the time, so that each effect is also heard switched off and in changing
    // combinations.
    const auto sometimes = [&] (float value) { return random() % 2 == 0 ? 0.0f : value; };

    set ("crush", sometimes (unit (random)));
    // Spreads the draws evenly by ratio rather than by difference: 0 gives 20, 0.5 about 632 and 1
    // gives 20000. An even spread would seldom reach the low end.
    set ("cutoff", 20.0f * std::pow (1000.0f, unit (random)));
    set ("resonance", unit (random));
    set ("filterMode", static_cast<float> (random() % 3));
    set ("drive", sometimes (unit (random)));
    set ("chorus", sometimes (unit (random)));
    set ("phaser", sometimes (unit (random)));
    set ("delay", sometimes (unit (random)));
    set ("room", sometimes (unit (random)));
    set ("roomTime", 0.3f + 5.7f * unit (random));
    set ("roomTone", unit (random));
    const float presets[] { 10.0f, 35.0f, 70.0f, 100.0f }; // the editor's tail presets
    set ("decay", random() % 2 == 0 ? presets[random() % 4] : 100.0f * unit (random));
    set ("mix", random() % 3 == 0 ? 1.0f : unit (random));
    set ("output", -24.0f + 30.0f * unit (random));
    nextSound = now + framesFor (1.0, 6.0);
}

void RandomPerformer::saveAndRestore()
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Gives the processor back the state it has just saved, between two blocks of the same
    // session.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ++figures.stateRestores;
    nextRestore = now + framesFor (20.0, 90.0);
}

int RandomPerformer::beforeBlock()
{
    pressedNow = false;

    if (now >= nextCapture)
        toggleCapture();

    if (now >= nextMode)
    {
        manual = ! manual;
        set ("manualMode", manual ? 1.0f : 0.0f);
        ++figures.modeSwitches;
        nextMode = now + framesFor (4.0, 20.0);
    }

    if (now >= nextTighten)
        startTightenMove();
    // Moves in one step per block. For a move of 4800 frames from 20 to 70 in blocks of 512, the
    // last step comes at frame 4608, where t is 0.96 and the value 68. The value stays there, and
    // the next move sets out from it. A length of 0 never gets in here, so the division is by a
    // positive number.
    if (now < tightenStart + tightenLength)
    {
        const auto t = static_cast<float> (now - tightenStart) / static_cast<float> (tightenLength);
        tighten = tightenFrom + (tightenTo - tightenFrom) * t;
        set ("tighten", tighten);
    }

    if (now >= nextTempo)
        changeTempo();
    if (now >= nextNoteLengths)
        changeNoteLengths();
    if (now >= nextSound)
        changeSound();

    // Hosts save while the performer plays; a restore turns capture off,
    // so it waits for a moment without a loop.
    if (now >= nextRestore)
    {
        if (! captureOn)
            saveAndRestore();
        else
            nextRestore = now + framesFor (1.0, 2.0);
    }

    const int sizes[] { 64, 128, 256, 256, 480, 512, 512, 1024, 2048, 0, 1, 7 };
    const auto pick = random() % 100;
    // Draws 0 to 96 pick one of the first nine sizes, 64 to 2048. The rest pick the odd ones: 97
    // gives 1 frame, 98 gives 7 and 99 an empty block. The largest size is 2048, so the processor
    // and its buffers must be ready for that many.
    return pick < 97 ? sizes[pick % 9] : sizes[9 + pick % 3];
}

void RandomPerformer::afterBlock (int numSamples)
{
    // Must get the size beforeBlock returned, or the changes drift away from the audio. An empty
    // block counts as a block but does not move the clock.
    now += numSamples;
    figures.frames += numSamples;
    ++figures.blocks;
    if (releasedFor >= 0)
        releasedFor += numSamples;
}

//==============================================================================
MusicSource::MusicSource (unsigned randomSeed, double rate) : random (randomSeed), sampleRate (rate) {}

void MusicSource::fill (juce::AudioBuffer<float>& buffer, int numSamples, double tempo)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // Frames per beat: 24000 at 120 bpm and 48 kHz. The clamp also covers the performer's host
    // tempos of 12 and 500.
    const double beatLength = 60.0 * sampleRate / std::clamp (tempo, 30.0, 300.0);

    for (int i = 0; i < numSamples; ++i, ++position)
    {
        if (position >= sectionEnd)
        {
            const auto pick = random() % 10;
            // Out of ten draws, six give the groove, two the square, one silence and one the
            // chord.
            section = pick < 6 ? 0 : pick < 8 ? 1 : pick < 9 ? 2 : 3;
            sectionEnd =
                position
                + static_cast<std::int64_t> (sampleRate * std::uniform_real_distribution<double> (1.0, 8.0) (random));
            bassHz = std::uniform_real_distribution<double> (30.0, 2000.0) (random);
        }

        const double t = static_cast<double> (position) / sampleRate;
        float left = 0.0f, right = 0.0f;
        switch (section)
        {
            case 0: // groove: kick, bass, hats
            {
                // Adds up the phase frame by frame instead of deriving it from the position, so a
                // new tempo changes the speed of the beat but does not make it jump.
                beatPhase += 1.0 / beatLength;
                beatPhase -= std::floor (beatPhase);
                // Back to seconds, so the kick sounds the same at any tempo. Half a beat at 120
                // bpm is 0.25 s, by when the kick has decayed to about 4 %.
                const double sinceBeat = beatPhase * beatLength / sampleRate;
                const auto kick =
                    static_cast<float> (std::exp (-sinceBeat / 0.08) * std::sin (twoPi * 50.0 * sinceBeat));
                const auto bass = 0.3f * static_cast<float> (std::sin (twoPi * std::min (bassHz, 120.0) * t));
                // Noise in the first 5 % of each half beat, 600 of 12000 frames at 120 bpm and 48
                // kHz. It has opposite signs in the two channels, so they differ.
                const float hat = std::fmod (beatPhase * 2.0, 1.0) < 0.05 ? 0.2f * noise (random) : 0.0f;
                left = 0.6f * kick + bass + hat;
                right = 0.6f * kick + bass - hat;
                break;
            }
            case 1: // full-scale square
                left = std::fmod (t * bassHz, 1.0) < 0.5 ? 1.0f : -1.0f;
                right = -left;
                break;
            case 2: // silence
                break;
            default: // a chord
                left = 0.3f
                       * static_cast<float> (std::sin (twoPi * bassHz * t) + std::sin (twoPi * bassHz * 1.25 * t)
                                             + std::sin (twoPi * bassHz * 1.5 * t));
                right = left;
                break;
        }
        // The groove can add up to 0.6 + 0.3 + 0.2 = 1.1, so it needs the clamp; the chord stays
        // within 0.9.
        buffer.setSample (0, i, std::clamp (left, -1.0f, 1.0f));
        buffer.setSample (1, i, std::clamp (right, -1.0f, 1.0f));
    }
}

//==============================================================================
std::string checkInvariants (const TarvProcessor& processor, const juce::AudioBuffer<float>& output, int numSamples)
{
    // The first broken rule ends the check, and its text is returned through the comma operator:
    // write the message, then hand it over.
    std::ostringstream problem;

    for (int c = 0; c < output.getNumChannels(); ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float y = output.getSample (c, i);
            // Has to come before the bound: a comparison with NaN is false, so NaN would pass the
            // test below.
            if (! std::isfinite (y))
                return (problem << "non-finite output " << y << " at frame " << i << ", channel " << c, problem.str());
            if (std::abs (y) > outputBound)
                return (problem << "output " << y << " beyond " << outputBound << " at frame " << i, problem.str());
        }
    }

    const auto& e = test::ProcessorProbe::engine (processor);
    // Written as "not within" rather than "below or above", so that NaN fails here too.
    if (! (e.state().glides.gate() >= 0.0f && e.state().glides.gate() <= 1.0f))
        return (problem << "gate " << e.state().glides.gate() << " outside 0..1", problem.str());

    if (e.state().looping)
    {
        // The lengths must be in this order, with at least 16 frames at the bottom and one frame
        // of the capacity left over at the top. They are checked only while a loop plays.
        if (! (16 <= e.state().minimumLength && e.state().minimumLength <= e.state().loopLength
               && e.state().loopLength <= e.state().initialLength && e.state().initialLength <= e.state().capacity - 1))
            return (problem << "loop lengths out of order: minimum " << e.state().minimumLength << ", loop "
                            << e.state().loopLength << ", initial " << e.state().initialLength << ", capacity "
                            << e.state().capacity,
                    problem.str());
        if (! (0 <= e.state().playPosition && e.state().playPosition < e.state().loopLength))
            return (problem << "play position " << e.state().playPosition << " outside the loop of "
                            << e.state().loopLength,
                    problem.str());
        if (! (0 <= e.state().onsetOffset && e.state().onsetOffset < e.state().initialLength))
            return (problem << "onset " << e.state().onsetOffset << " outside the region of "
                            << e.state().initialLength,
                    problem.str());
    }

    const float expectedMs =
        e.state().looping
            ? static_cast<float> (static_cast<double> (e.state().loopLength) * 1000.0 / processor.getSampleRate())
            : 0.0f;
    // Compared exactly, so the processor has to reach its figure with the same rounding: 12000
    // frames at 48 kHz are 250 ms, and without a loop the value must be 0.
    if (processor.publishedLoopMs() != expectedMs)
        return (problem << "published loop length " << processor.publishedLoopMs() << " ms, expected " << expectedMs,
                problem.str());

    const float tempo = processor.publishedTempo();
    if (! (tempo >= 30.0f && tempo <= 300.0f))
        return (problem << "published tempo " << tempo, problem.str());

    // An empty text means that every rule holds; the tests compare the result with "".
    return {};
}
} // namespace tarv::stress
