#pragma once

#include <string>
#include <vector>

namespace tarv
{

/** One parameter that a preset moves away from its default, in the
    parameter's plain units (a choice index, 0 or 1 for a switch). */
struct PresetValue
{
    const char* id;
    double value;
};

/** A factory preset: a starting point that the plug-in ships in every
    format's own preset system. Capture stays off in all of them, so loading
    one never starts a loop, and the window scale stays at its default. */
struct FactoryPreset
{
    const char* name; // as a performer would say it; also the preset's file name
    const char* category;
    const char* description;
    std::vector<PresetValue> values; // only those that differ from the defaults
};

/** Every factory preset, in the order hosts and the user guide list them.
    The preset files are generated from this table by scripts/presets.sh; it
    is the only place where a preset's values are written. Note lengths for
    "start" and "end" count 0 = 1 bar, 1 = 1/2, 2 = 1/4, 3 = 1/8, 4 = 1/16,
    5 = 1/32, 6 = 1/64, 7 = 1/128; "filterMode" 0 = low-pass,
    1 = high-pass, 2 = band-pass. */
inline const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> presets {
        { "Quarter Note Repeat",
          "Repeat",
          "A straight one-beat repeat with a touch of room, for fills and stops.",
          { { "decay", 90.0 }, { "room", 0.12 }, { "roomTime", 0.9 } } },
        { "Eighth Note Repeat",
          "Repeat",
          "Half-beat repeats that keep the groove moving.",
          { { "start", 3.0 }, { "decay", 80.0 }, { "room", 0.1 }, { "roomTime", 0.7 } } },
        { "Sixteenth Stutter",
          "Repeat",
          "A tight sixteenth-note stutter with short, punchy repeats.",
          { { "start", 4.0 }, { "decay", 70.0 }, { "drive", 0.15 } } },
        { "Half-Time Feel",
          "Repeat",
          "Two beats held and cut after the first, so the groove falls to half time; turn TIGHTEN to bring it "
          "back.",
          { { "start", 1.0 }, { "end", 3.0 }, { "decay", 45.0 }, { "cutoff", 7000.0 }, { "room", 0.15 } } },
        { "Snare Roll",
          "Roll",
          "Rolls from 1/8 down to 1/64 over two beats by itself.",
          { { "start", 3.0 }, { "sweep", 2.0 }, { "manualMode", 0.0 }, { "decay", 85.0 } } },
        { "Bar Roll Build",
          "Roll",
          "A whole bar that rolls down to 1/32 over two bars, for builds into a drop.",
          { { "start", 0.0 }, { "end", 5.0 }, { "manualMode", 0.0 }, { "room", 0.15 } } },
        { "Riser Roll",
          "Roll",
          "A one-beat roll to 1/128 through a resonant high-pass, thin and urgent.",
          { { "end", 7.0 },
            { "sweep", 4.0 },
            { "manualMode", 0.0 },
            { "filterMode", 1.0 },
            { "cutoff", 350.0 },
            { "resonance", 0.3 } } },
        { "Dub Throw",
          "Space",
          "A dark beat thrown into the ping-pong delay and the room.",
          { { "decay", 55.0 },
            { "cutoff", 2200.0 },
            { "resonance", 0.3 },
            { "delay", 0.6 },
            { "room", 0.35 },
            { "roomTime", 2.5 },
            { "roomTone", 0.35 } } },
        { "Ping Pong Echoes",
          "Space",
          "Short eighth-note hits bouncing between the speakers.",
          { { "start", 3.0 }, { "decay", 50.0 }, { "delay", 0.6 }, { "room", 0.12 } } },
        { "Frozen Room",
          "Space",
          "A whole bar frozen into a long, soft room.",
          { { "start", 0.0 },
            { "cutoff", 9000.0 },
            { "room", 0.8 },
            { "roomTime", 6.0 },
            { "roomTone", 0.4 },
            { "output", -2.0 } } },
        { "Telephone",
          "Lo-fi",
          "A narrow band-pass with a little grit, like a voice on the line.",
          { { "filterMode", 2.0 },
            { "cutoff", 1300.0 },
            { "resonance", 0.45 },
            { "drive", 1.0 },
            { "crush", 0.1 },
            { "output", -1.0 } } },
        { "Crushed and Driven",
          "Lo-fi",
          "Bit crush into drive, filtered so it bites without fizz.",
          { { "crush", 0.6 }, { "drive", 0.55 }, { "cutoff", 6000.0 }, { "output", -3.0 } } },
        { "Cassette Wobble",
          "Lo-fi",
          "A worn tape loop: a wobbling chorus, soft crush and rolled-off highs.",
          { { "crush", 0.25 }, { "chorus", 0.7 }, { "cutoff", 5000.0 }, { "drive", 0.2 } } },
        { "Phaser Chorus Swirl",
          "Texture",
          "Phaser and chorus together for a slowly turning loop.",
          { { "chorus", 0.6 }, { "phaser", 0.65 }, { "room", 0.15 } } },
        { "Pluck Gate",
          "Texture",
          "Each one-beat repeat cut to a short pluck, for gated, rhythmic chops.",
          { { "decay", 30.0 }, { "room", 0.1 }, { "roomTime", 0.6 }, { "output", 2.0 } } },
        { "Underwater",
          "Texture",
          "A deep resonant low-pass with chorus, the loop heard from below the surface.",
          { { "cutoff", 500.0 }, { "resonance", 0.4 }, { "chorus", 0.45 }, { "room", 0.25 } } },
    };
    return presets;
}

/** The file name stem of a preset's LV2 Turtle and the last part of its URI:
    "Half-Time Feel" -> "half-time-feel". */
inline std::string presetSlug (const char* name)
{
    std::string slug;
    for (const char* c = name; *c != '\0'; ++c)
    {
        const char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char> (*c - 'A' + 'a') : *c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))
            slug += lower;
        else if (! slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (! slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

} // namespace tarv
