#include "Engine.h"
#include "EngineBlockConstants.h"
#include "Maths.h"
#include "RepeatEnvelope.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

int Engine::lengthFor (double fraction) const noexcept
{
    // Geometric interpolation from the captured length down to the minimum.
    const double ratio = static_cast<double> (minimumLength) / static_cast<double> (initialLength);
    const int length = static_cast<int> (static_cast<double> (initialLength) * maths::pow (ratio, fraction));
    return std::min (std::max (length, minimumLength), initialLength);
}

int Engine::sweepLength() const noexcept { return lengthFor (std::min (sweepClock / sweepSamples, 1.0)); }

double Engine::progress() const noexcept
{
    // The exponent that gives the current length back from lengthFor().
    if (initialLength <= minimumLength)
        return 0.0;

    const double initial = initialLength;
    const double exponent = maths::log (initial / static_cast<double> (loopLength))
                            / maths::log (initial / static_cast<double> (minimumLength));
    return std::clamp (exponent, 0.0, 1.0);
}

void Engine::loopStep (const Settings& settings, const BlockConstants& block) noexcept
{
    if (settings.manualMode && fadeRemaining == 0 && block.targetLength != loopLength)
    {
        fadeOldLength = loopLength;
        fadeOldPosition = playPosition;
        fadeRemaining = fadeTotal = block.crossfadeLength;
        loopLength = block.targetLength;
        playPosition = playPosition % loopLength;
    }

    if (holdCounter == 0)
        computeVoice (block);

    holdCounter = detail::wrapIndex (holdCounter + 1, crush.holdPeriod());

    if (fadeRemaining > 0)
    {
        --fadeRemaining;
        fadeOldPosition = detail::wrapIndex (fadeOldPosition + 1, fadeOldLength);
    }

    sweepClock += 1.0;

    if (playPosition + 1 < loopLength)
    {
        ++playPosition;
    }
    else
    {
        // The automatic sweep changes the length only between cycles.
        playPosition = 0;
        if (! settings.manualMode)
            loopLength = sweepLength();
        holdCounter = 0;
    }

    if (! settings.capture && glides.gate() <= 0.0f)
        endLoop();
}

Engine::CyclePoint Engine::cyclePoint (int position, int length, float decayRate, int edgeFadeLength) const noexcept
{
    CyclePoint point;

    // Linear fade over the first and last 1 ms (or an eighth of a short
    // cycle). Inside the fades the quotient is at least 1, which the limit
    // turns into exactly 1.
    const int edgeDistance = std::min (position, length - 1 - position);
    const int fadeLength = std::min (length / 8, edgeFadeLength);
    const int divisor = fadeLength > 1 ? fadeLength : 1;
    point.edgeGain = edgeDistance >= divisor
                         ? 1.0f
                         : std::min (static_cast<float> (edgeDistance) / static_cast<float> (divisor), 1.0f);

    // Exponential decay envelope, restarting with every repeat. With no
    // decay the exponent is a zero and exp (+-0) is exactly 1.
    if (decayRate == 0.0f)
    {
        point.envelope = 1.0f;
    }
    else
    {
        const float phase = std::clamp (static_cast<float> (position) / static_cast<float> (length), 0.0f, 1.0f);
        point.envelope = maths::exp (-phase * decayRate);
    }

    const int regionOffset = detail::wrapIndex (onsetOffset + position, initialLength);
    point.slot = static_cast<std::size_t> (detail::wrapIndex (loopStart + regionOffset, capacity));
    return point;
}

void Engine::computeVoice (const BlockConstants& block) noexcept
{
    const float d = std::clamp (glides.decay(), 0.0f, 1.0f);
    const float decayRate = repeatDecayRate (d);

    const auto now = cyclePoint (playPosition, loopLength, decayRate, block.edgeFadeLength);
    const bool crossfading = fadeRemaining > 0;
    const auto old =
        crossfading ? cyclePoint (fadeOldPosition, fadeOldLength, decayRate, block.edgeFadeLength) : CyclePoint {};
    // Retarget crossfade: w runs from 0 (old cycle only) toward 1.
    const float w = crossfading ? 1.0f - static_cast<float> (fadeRemaining) / static_cast<float> (fadeTotal) : 0.0f;

    const std::array<const std::vector<float>*, 2> rings { &ringLeft, &ringRight };
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto& ring = *rings[c];
        float v = now.edgeGain * ringSilence.read (ring, now.slot) * now.envelope;

        if (crossfading)
        {
            const float previous = old.edgeGain * ringSilence.read (ring, old.slot) * old.envelope;
            v = (1.0f - w) * previous + w * v;
        }

        heldVoice[c] = crush.quantise (v);
    }
}

} // namespace tarv
