#pragma once

#include "../engine/Settings.h"

#include <algorithm>
#include <type_traits>

/** How the block driver reads a parameter's raw value: the plain value the
    parameter tree holds, which hosts and states can set to any float, NaN
    included. Each reading is defined for every float. */
namespace tarv::reading
{
/** A switch is on from one half up; NaN is off. */
constexpr bool isOn (float raw) noexcept { return raw >= 0.5f; }

/** A choice's index, truncated toward zero; values beyond the int range
    saturate and NaN gives 0. */
int choiceIndex (float raw) noexcept;

/** A note-length choice index i, clamped to the eight entries, stands for
    4 / 2^i beats. */
constexpr double noteLengthBeats (int choiceIndex) noexcept
{
    return 4.0 / static_cast<double> (1 << std::clamp (choiceIndex, 0, 7));
}

/** A level in decibels as a gain factor; -100 dB and below, and NaN, mute. */
float decibelsToGain (float decibels) noexcept;

/** Where a parameter's value goes in the settings record, and in what form. */
using IntoSettings = void (*) (Settings&, float raw) noexcept;

/** The plain value as it is, widened to the field's type. */
template <auto field>
void plainInto (Settings& settings, float raw) noexcept
{
    using Field = std::remove_reference_t<decltype (settings.*field)>;
    settings.*field = static_cast<Field> (raw);
}

/** Percent as a fraction. */
template <auto field>
void percentInto (Settings& settings, float raw) noexcept
{
    settings.*field = raw / 100.0f;
}

template <auto field>
void switchInto (Settings& settings, float raw) noexcept
{
    settings.*field = isOn (raw);
}

template <auto field>
void choiceInto (Settings& settings, float raw) noexcept
{
    settings.*field = choiceIndex (raw);
}

/** A note-length choice as beats. */
template <auto field>
void noteLengthInto (Settings& settings, float raw) noexcept
{
    settings.*field = noteLengthBeats (choiceIndex (raw));
}

/** Decibels as a gain factor. */
template <auto field>
void gainInto (Settings& settings, float raw) noexcept
{
    settings.*field = decibelsToGain (raw);
}
} // namespace tarv::reading
