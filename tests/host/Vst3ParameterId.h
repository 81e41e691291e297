#pragma once

#include <pluginterfaces/vst/vsttypes.h>

#include <cstdint>

/** The VST3 parameter ID hosts store for a string ID: a 31-based hash in
    32-bit unsigned arithmetic with the top bit cleared. */
inline Steinberg::Vst::ParamID vst3IdOf (const char* stringId)
{
    std::uint32_t hash = 0;

    for (const char* c = stringId; *c != 0; ++c)
        hash = hash * 31u + static_cast<unsigned char> (*c);

    return hash & 0x7FFFFFFFu;
}
