/*
 * Turns raw floats into an index or a gain, with a defined result for NaN and extremes.
 */
#include "ParameterReadings.h"

#include "../engine/Maths.h"

#include <cmath>
#include <limits>

namespace tarv::reading
{

int choiceIndex (float raw) noexcept
{
    if (std::isnan (raw))
        return 0;
    // This is the largest float below 2^31, where the cast becomes undefined.
    if (raw >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (raw <= -2147483520.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int> (raw);
}

float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? maths::pow (10.0f, decibels * 0.05f) : 0.0f;
}

} // namespace tarv::reading
