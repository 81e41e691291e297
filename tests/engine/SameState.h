/*
 * Checks a fast engine against the plain reference engine by walking both states field by field
 * and keeping the name of the first mismatch. A public entry point builds a fresh object, runs the
 * comparison passes on it and returns the stored name. Every pass goes through helpers that do
 * nothing once a name is stored, so the order of the checks decides which field is reported. Both
 * sides are taken by const reference, and where the fast side postpones clearing memory, its
 * buffers are translated to what a reader would get before they are compared.
 */
#pragma once

#include "ReferenceEngine.h"
#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace tarv::test
{

/** Compares, bit for bit, every field that the engine and its effects chain
    carry from frame to frame with the reference engine's, and names the
    first one that differs (empty when all match). */
class SameState
{
public:
    // Engine fields are checked before the effects chain, so a mismatch in the engine hides any in
    // the chain. An empty result means that both passes went through without a mismatch.
    static std::string firstDifference (const Engine& fast, const reference::Engine& plain)
    {
        SameState c;
        c.engine (fast, plain);
        c.effects (fast.effects(), plain.effects);
        return c.difference;
    }

    // For an effects chain on its own; the names returned carry the same "effects." prefix as in
    // the engine comparison.
    static std::string firstDifference (const Effects& fast, const reference::Effects& plain)
    {
        SameState c;
        c.effects (fast, plain);
        return c.difference;
    }

    /** Bit for bit: -0 is not +0. Every NaN counts as one value, as IEEE 754
        leaves the sign and payload of a NaN result open. */
    template <typename T>
    static bool sameValue (T a, T b)
    {
        // A NaN against a number falls through to the byte comparison and differs. Integers and
        // bools skip this test altogether.
        if constexpr (std::is_floating_point_v<T>)
            if (std::isnan (a) && std::isnan (b))
                return true;
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }

private:
    template <typename T>
    void check (const char* name, const T& a, const T& b)
    {
        // Only the first mismatch is stored; later calls short-circuit before comparing anything.
        if (difference.empty() && ! equal (a, b))
            difference = name;
    }

    // Recurses through nested arrays and vectors down to arithmetic values, so an array of vectors
    // of floats needs no overload of its own.
    template <typename T>
    static bool equal (const T& a, const T& b)
    {
        if constexpr (std::is_arithmetic_v<T>)
            return sameValue (a, b);
        else
        {
            // The sizes must match first, because the loop below indexes both sides with a's size.
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (! equal (a[i], b[i]))
                    return false;
            return true;
        }
    }

    /** A ring as the loop reads it: slots still waiting to be zeroed count
        as the +0 the reference filled them with. */
    void checkRing (const char* name, const EngineState& a, const std::vector<float>& ring,
                    const std::vector<float>& plain)
    {
        if (! difference.empty())
            return;
        // A size mismatch stores the name, which also keeps the loop below from running and
        // reading past the shorter ring.
        if (ring.size() != plain.size())
            difference = name;
        for (std::size_t i = 0; i < ring.size() && difference.empty(); ++i)
            if (! sameValue (a.ringSilence.read (ring, i), plain[i]))
                difference = name;
    }

    /** Lines as their stage reads them: the slots still waiting for the
        clear after a reset count as the +0 the reference cleared them to. */
    template <typename Lines>
    static Lines asRead (const Lines& lines, std::size_t zeroedUpTo)
    {
        // Works on a copy, so the compared chain keeps its pending clear. With zeroedUpTo at 6, a
        // line of 10 slots keeps slots 0 to 5 and reads 6 to 9 as zero; with zeroedUpTo at 12 the
        // line stays as it is.
        auto read = lines;
        for (auto& line : read)
            for (std::size_t i = std::min (zeroedUpTo, line.size()); i < line.size(); ++i)
                line[i] = 0.0f;
        return read;
    }

    // An EnergyFrame has no size() or index operator, so the generic version cannot take it.
    // Overload resolution picks this one for the elements of the frames vector.
    static bool equal (const EnergyFrame& a, const EnergyFrame& b)
    {
        return equal (a.endCount, b.endCount) && equal (a.startIndex, b.startIndex) && equal (a.energy, b.energy);
    }

    // The two chains have separate Controls types, so both are turned into the same array type for
    // check(). A control added to them is compared only once it is listed here too.
    template <typename Controls>
    static std::array<float, 8> fields (const Controls& c)
    {
        return { c.cutoff, c.drive, c.chorus, c.phaser, c.delay, c.room, c.resonance, c.roomTone };
    }

    void engine (const Engine& fast, const reference::Engine& b)
    {
        const auto& a = fast.state();
// Serves fields that have the same name on both sides, and reports that name. Values the fast
// engine keeps inside a sub-object are passed to check() by hand, under the reference's field
// name.
#define TARV_SAME(field) check (#field, a.field, b.field)
        TARV_SAME (sampleRate);
        TARV_SAME (sweepClock);
        TARV_SAME (sweepSamples);
        TARV_SAME (capacity);
        TARV_SAME (writeIndex);
        TARV_SAME (recordedCount);
        TARV_SAME (loopStart);
        TARV_SAME (loopLength);
        TARV_SAME (initialLength);
        TARV_SAME (minimumLength);
        TARV_SAME (playPosition);
        TARV_SAME (holdCounter);
        TARV_SAME (looping);
        TARV_SAME (previousCapture);
        TARV_SAME (snapSmoothers);
        check ("gate", a.glides.gate(), b.gate);
        check ("smoothedMix", a.glides.mix(), b.smoothedMix);
        check ("smoothedGain", a.glides.gain(), b.smoothedGain);
        check ("smoothedDecay", a.glides.decay(), b.smoothedDecay);
        TARV_SAME (heldVoice);
        // The rings need the whole fast state, because its ringSilence decides what each slot
        // reads as.
        checkRing ("ringLeft", a, a.ringLeft, b.ringLeft);
        checkRing ("ringRight", a, a.ringRight, b.ringRight);
        check ("dcInput", a.dcBlocker.input(), b.dcInput);
        check ("dcOutput", a.dcBlocker.output(), b.dcOutput);
        check ("dcCoefficient", a.dcBlocker.pole(), b.dcCoefficient);
        TARV_SAME (frames);
        TARV_SAME (totalRecorded);
        TARV_SAME (frameLength);
        TARV_SAME (frameSlot);
        TARV_SAME (frameFill);
        TARV_SAME (frameStart);
        TARV_SAME (onsetOffset);
        TARV_SAME (frameEnergySum);
        TARV_SAME (fadeOldLength);
        TARV_SAME (fadeOldPosition);
        TARV_SAME (fadeRemaining);
        TARV_SAME (fadeTotal);
        TARV_SAME (manualActive);
#undef TARV_SAME
    }

    void effects (const Effects& a, const reference::Effects& b)
    {
        const auto& fx = a.stages();
        // The prefix tells these names from the engine's own, as both have a sampleRate.
        check ("effects.sampleRate", a.sampleRate(), b.sampleRate);
        check ("effects.lfoPhase", fx.oscillator.phase(), b.lfoPhase);
        check ("effects.echoDelay", fx.delay.delaySamples(), b.echoDelay);
        check ("effects.smoothing", fx.controls.smoothing(), b.smoothing);
        check ("effects.target", fields (fx.controls.target()), fields (b.target));
        check ("effects.current", fields (fx.controls.current()), fields (b.current));
        check ("effects.filterMix", fx.controls.mix(), b.filterMix);
        check ("effects.filterMixTarget", fx.controls.mixTarget(), b.filterMixTarget);
        check ("effects.roomGain", fx.room.gains(), b.roomGain);
        check ("effects.roomGainTarget", fx.room.gainTargets(), b.roomGainTarget);
        check ("effects.echoLine", asRead (fx.delay.lines(), fx.delay.zeroedUpTo()), b.echoLine);
        // Compared as stored, without asRead(), so each chorus slot must already match the
        // reference in memory.
        check ("effects.chorusLine", fx.chorus.lines(), b.chorusLine);
        check ("effects.roomLine", asRead (fx.room.lines(), fx.room.zeroedUpTo()), b.roomLine);
        // The diffusers share the room's single zeroedUpTo with the room lines; asRead() limits it
        // to each line's own length.
        check ("effects.diffuserLine", asRead (fx.room.diffusers(), fx.room.zeroedUpTo()), b.diffuserLine);
        check ("effects.diffuserPos", fx.room.diffuserPositions(), b.diffuserPos);
        check ("effects.echoPos", fx.delay.position(), b.echoPos);
        check ("effects.chorusPos", fx.chorus.position(), b.chorusPos);
        check ("effects.roomPos", fx.room.linePositions(), b.roomPos);
        check ("effects.roomDamp", fx.room.state(), b.roomDamp);
        check ("effects.svfBand", fx.filter.state().band, b.svfBand);
        check ("effects.svfLow", fx.filter.state().low, b.svfLow);
        check ("effects.phaserState", fx.phaser.state(), b.phaserState);
    }

    std::string difference;
};

} // namespace tarv::test
