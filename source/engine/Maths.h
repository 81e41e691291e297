#pragma once

#include <cmath>

/** The one home of every transcendental function that the audio path uses:
    the engine, the effects chain, the block driver and the parameters'
    conversions call these and never the C library's versions, so that the
    arithmetic is the same wherever the plug-in is built. */
namespace tarv::maths
{

inline double sin (double x) noexcept { return std::sin (x); }
inline double tan (double x) noexcept { return std::tan (x); }
inline double exp (double x) noexcept { return std::exp (x); }
inline double log (double x) noexcept { return std::log (x); }
inline double pow (double x, double y) noexcept { return std::pow (x, y); }

inline float tanh (float x) noexcept { return std::tanh (x); }
inline float exp (float x) noexcept { return std::exp (x); }
inline float pow (float x, float y) noexcept { return std::pow (x, y); }

} // namespace tarv::maths
