#pragma once

#include <array>

namespace tarv
{

/** The parameters in host order. The string IDs key hosts' automation and
    saved projects, so they never change. */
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
    roomTone
};

inline constexpr std::array<const char*, 22> parameterIds {
    "capture", "start",  "end",        "sweep",     "mix",      "crush",   "output", "host",
    "tempo",   "cutoff", "drive",      "chorus",    "phaser",   "delay",   "room",   "manualMode",
    "tighten", "decay",  "filterMode", "resonance", "roomTime", "roomTone"
};

inline constexpr int numParameters = static_cast<int> (parameterIds.size());

constexpr const char* idOf (Param p) { return parameterIds[static_cast<std::size_t> (p)]; }

} // namespace tarv
