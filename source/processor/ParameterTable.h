#pragma once

#include "../engine/RoomTime.h"
#include "../engine/Settings.h"
#include "../engine/Tempo.h"
#include "ParameterReadings.h"

#include <array>
#include <cstddef>

namespace tarv
{

/** The parameters in host order. Their string IDs, in the table below, key
    hosts' automation and saved projects, so they never change. */
enum class Param
{
    capture,
    initialLength, // "start": the loop's length when captured
    minimumLength, // "end": the shortest length tightening reaches
    sweep,
    mix,
    crush,
    output,
    followHostTempo, // "host"
    tempo,
    cutoff,
    drive,
    chorus,
    phaser,
    delay,
    roomMix, // "room"
    manualMode,
    tighten,
    decay,
    filterMode,
    resonance,
    roomTime,
    roomTone // the last: numParameters counts up to it
};

inline constexpr int numParameters = static_cast<int> (Param::roomTone) + 1;

enum class ParameterKind
{
    toggle, // off or on, 0 or 1
    choice, // an index into its choices
    number  // a float range
};

/** A choice parameter's entries, in index order. */
struct ChoiceList
{
    const char* const* entries = nullptr;
    int size = 0;
};

/** A float range as the framework's NormalisableRange takes it. */
struct NumberRange
{
    float start = 0.0f, end = 1.0f, interval = 0.01f, skew = 1.0f;
};

/** One parameter: what hosts see of it (ID, name, kind, range or choices,
    default), the value a saved state holds in place of a NaN, and where the
    block driver puts its value in the settings record. */
struct ParameterRow
{
    Param param;
    const char* id;
    const char* name;
    ParameterKind kind;
    NumberRange range;                  // numbers only
    ChoiceList choices;                 // choices only
    float defaultValue;                 // plain: 0 or 1, a choice index or a number
    double inPlaceOfNan;                // in the range; plays as a NaN raw value does, so a save writes it
    reading::IntoSettings intoSettings; // null: the driver reads it itself
};

constexpr ParameterRow toggle (Param p, const char* id, const char* name, bool defaultOn, reading::IntoSettings into)
{
    // A switch reads NaN as off.
    return { p, id, name, ParameterKind::toggle, {}, {}, defaultOn ? 1.0f : 0.0f, 0.0, into };
}

template <std::size_t size>
constexpr ParameterRow choice (Param p, const char* id, const char* name, const std::array<const char*, size>& items,
                               int defaultIndex, reading::IntoSettings into)
{
    // A choice reads NaN as its first entry.
    const ChoiceList list { items.data(), static_cast<int> (size) };
    return { p, id, name, ParameterKind::choice, {}, list, static_cast<float> (defaultIndex), 0.0, into };
}

constexpr ParameterRow number (Param p, const char* id, const char* name, NumberRange range, float defaultValue,
                               double inPlaceOfNan, reading::IntoSettings into)
{
    return { p, id, name, ParameterKind::number, range, {}, defaultValue, inPlaceOfNan, into };
}

/** A linear range in hundredths. */
constexpr NumberRange linear (float start, float end) { return { start, end, 0.01f, 1.0f }; }

/** Index i of this list stands for 4 / 2^i beats. */
inline constexpr std::array<const char*, 8> noteLengths {
    "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"
};
inline constexpr std::array<const char*, 3> filterModes { "Low-pass", "High-pass", "Band-pass" };

/** Every parameter, in host order. */
inline constexpr std::array<ParameterRow, numParameters> parameterTable { {
    toggle (Param::capture, "capture", "Capture loop", false, reading::switchInto<&Settings::capture>),
    choice (Param::initialLength, "start", "Initial loop", noteLengths, 2,
            reading::noteLengthInto<&Settings::initialBeats>),
    choice (Param::minimumLength, "end", "Minimum loop", noteLengths, 6,
            reading::noteLengthInto<&Settings::minimumBeats>),
    number (Param::sweep, "sweep", "Contract over beats", { 0.25f, 32.0f, 0.25f, 0.5f }, 8.0f, 8.0,
            reading::plainInto<&Settings::sweepBeats>),
    number (Param::mix, "mix", "Wet mix", linear (0.0f, 1.0f), 1.0f, 1.0, reading::plainInto<&Settings::mix>),
    number (Param::crush, "crush", "Bit crush", linear (0.0f, 1.0f), 0.0f, 0.0, reading::plainInto<&Settings::crush>),
    // NaN decibels mute, which no level in the range does: the quietest stands in.
    number (Param::output, "output", "Output dB", linear (-24.0f, 6.0f), 0.0f, -24.0,
            reading::gainInto<&Settings::outputGain>),
    // It steers where the driver takes the tempo from; the engine never sees it.
    toggle (Param::followHostTempo, "host", "Follow host tempo", true, nullptr),
    number (Param::tempo, "tempo", "Manual BPM",
            linear (static_cast<float> (minimumBpm), static_cast<float> (maximumBpm)), static_cast<float> (defaultBpm),
            defaultBpm, reading::plainInto<&Settings::bpm>),
    number (Param::cutoff, "cutoff", "Filter cutoff Hz", { 20.0f, 20000.0f, 1.0f, 0.3f }, 20000.0f, 20000.0,
            reading::plainInto<&Settings::cutoffHz>),
    number (Param::drive, "drive", "Drive", linear (0.0f, 1.0f), 0.0f, 0.0, reading::plainInto<&Settings::drive>),
    number (Param::chorus, "chorus", "Chorus", linear (0.0f, 1.0f), 0.0f, 0.0, reading::plainInto<&Settings::chorus>),
    number (Param::phaser, "phaser", "Phaser", linear (0.0f, 1.0f), 0.0f, 0.0, reading::plainInto<&Settings::phaser>),
    number (Param::delay, "delay", "Ping pong delay", linear (0.0f, 1.0f), 0.0f, 0.0,
            reading::plainInto<&Settings::delay>),
    number (Param::roomMix, "room", "Room reverb", linear (0.0f, 1.0f), 0.0f, 0.0,
            reading::plainInto<&Settings::roomMix>),
    toggle (Param::manualMode, "manualMode", "Manual loop control", true, reading::switchInto<&Settings::manualMode>),
    number (Param::tighten, "tighten", "Loop tighten %", linear (0.0f, 100.0f), 0.0f, 0.0,
            reading::percentInto<&Settings::tighten>),
    number (Param::decay, "decay", "Repeat decay %", linear (0.0f, 100.0f), 100.0f, 100.0,
            reading::percentInto<&Settings::decay>),
    choice (Param::filterMode, "filterMode", "Filter mode", filterModes, 0, reading::choiceInto<&Settings::filterMode>),
    number (Param::resonance, "resonance", "Filter resonance", linear (0.0f, 1.0f), 0.0f, 0.0,
            reading::plainInto<&Settings::resonance>),
    number (Param::roomTime, "roomTime", "Room time seconds",
            { static_cast<float> (shortestRoomSeconds), static_cast<float> (longestRoomSeconds), 0.01f, 0.5f },
            static_cast<float> (defaultRoomSeconds), defaultRoomSeconds, reading::plainInto<&Settings::roomTime>),
    number (Param::roomTone, "roomTone", "Room brightness", linear (0.0f, 1.0f), 0.5f, 0.5,
            reading::plainInto<&Settings::roomTone>),
} };

namespace detail
{
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

constexpr bool rowsStandInEnumOrder()
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
        if (parameterTable[i].param != static_cast<Param> (i) || parameterTable[i].id == nullptr)
            return false;
    return true;
}

constexpr bool idsAreUnique()
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
        for (std::size_t j = i + 1; j < parameterTable.size(); ++j)
            if (sameText (parameterTable[i].id, parameterTable[j].id))
                return false;
    return true;
}
} // namespace detail

static_assert (detail::rowsStandInEnumOrder(), "row i of the table is the parameter Param (i)");
static_assert (detail::idsAreUnique(), "every parameter has an ID of its own");

/** The row of a parameter. */
constexpr const ParameterRow& rowOf (Param p) { return parameterTable[static_cast<std::size_t> (p)]; }

} // namespace tarv
