#pragma once

#include <cstdlib>

namespace tarv::stress
{
/** Minutes of audio for the soak: TARV_SOAK_MINUTES when set (the nightly
    run, scripts/soak.sh, uses 30), else a short run for every CI build. */
inline double soakMinutes()
{
    if (const char* text = std::getenv ("TARV_SOAK_MINUTES"))
        return std::atof (text);
    return 3.0;
}

/** What the random performance starts from: TARV_SOAK_SEED when set, else a fixed value. */
inline unsigned soakSeed()
{
    if (const char* text = std::getenv ("TARV_SOAK_SEED"))
        return static_cast<unsigned> (std::strtoul (text, nullptr, 10));
    return 20240611u;
}

/** Minutes of each kind of bad audio: a third of the soak's, at least one. */
inline double badAudioMinutes()
{
    const double minutes = soakMinutes() / 3.0;
    return minutes > 1.0 ? minutes : 1.0;
}
} // namespace tarv::stress
