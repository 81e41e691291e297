#pragma once

#include "../engine/RepeatEnvelope.h"
#include "../engine/Tempo.h"

#include <algorithm>
#include <cmath>

/** The numbers behind the editor's loop and envelope readouts, kept free of
    any window so they can be checked on their own. */
namespace tarv::display
{
/** Loop length in ms that the display shows: the playing loop, or else the
    loop a capture would give now (the initial note length, tightened
    geometrically toward the minimum one). Note-length index i is 4 / 2^i beats. */
inline double displayLengthMs (float loopMs, float tempo, int startIndex, int endIndex, double tightenPercent)
{
    if (loopMs > 0.0f)
        return static_cast<double> (loopMs);

    const double bpm = std::max (static_cast<double> (tempo), minimumBpm);
    const double initial = 4.0 * 60000.0 / bpm / std::pow (2.0, startIndex);
    const double minimum = 4.0 * 60000.0 / bpm / std::pow (2.0, endIndex);
    const double shortest = std::min (minimum, initial);
    return initial * std::pow (shortest / initial, tightenPercent / 100.0);
}

/** Rate k of the repeat envelope exp(-k t), t running 0..1 over one repeat. */
inline double envelopeRate (double decayPercent) { return repeatDecayRate (decayPercent / 100.0); }

/** Part of a repeat after which the envelope has fallen by 60 dB (ln 1000),
    capped at the whole repeat. */
inline double tailFraction (double decayPercent)
{
    const double k = envelopeRate (decayPercent);
    return k > 0.0 ? std::min (6.907755 / k, 1.0) : 1.0;
}

/** Above 99.95 % the envelope is treated as no decay at all. */
inline bool isFullRepeat (double decayPercent) { return decayPercent / 100.0 > 0.9995; }

/** The envelope drawing: 167 points from x = 548 to 714, falling from
    y = 280 toward the baseline y = 336; single precision like the path. */
inline constexpr int envelopePoints = 167;
inline constexpr float envelopeLeft = 548.0f;
inline constexpr float envelopeRight = 714.0f;
inline constexpr float envelopeBaseline = 336.0f;

inline float envelopeDrawRate (double decayPercent)
{
    return repeatDecayRate (std::clamp (static_cast<float> (decayPercent / 100.0), 0.0f, 1.0f));
}

inline float envelopeY (int pointIndex, float drawRate)
{
    const float t = static_cast<float> (pointIndex) / 166.0f;
    return envelopeBaseline - 56.0f * std::exp (-t * drawRate);
}
} // namespace tarv::display
