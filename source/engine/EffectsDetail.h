#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Small helpers shared by the effects chain's stages.
namespace tarv::effects_detail
{

constexpr double pi = 3.14159265359;
constexpr double twoPi = 6.28318530718;

inline std::size_t nextPosition (std::size_t position, std::size_t length) noexcept
{
    return position + 1 == length ? 0 : position + 1;
}

/** The slot that the frame before wrote, for a position that nextPosition() advanced. */
inline std::size_t previousPosition (std::size_t position, std::size_t length) noexcept
{
    return position == 0 ? length - 1 : position - 1;
}

/** A delay line of floor(rate * seconds) + extra samples. */
inline std::size_t lineLength (double sampleRate, double seconds, std::size_t extra)
{
    return static_cast<std::size_t> (sampleRate * seconds) + extra;
}

inline void clear (std::vector<float>& line) { std::fill (line.begin(), line.end(), 0.0f); }

/** numFrames calls of nextPosition() at once. */
inline void advancePosition (std::uint64_t& position, std::size_t length, int numFrames) noexcept
{
    const auto steps = static_cast<std::uint64_t> (numFrames);
    if (position >= length)
    {
        position += steps;
        return;
    }
    // A block's frames are fewer than a line's slots but at the lowest
    // rates: one subtraction, instead of a division, mostly does.
    const auto advanced = position + steps;
    position = advanced < length ? advanced : (steps < length ? advanced - length : advanced % length);
}

/** A slot as a double, and a position's whole part as a slot, through
    signed integers: x86-64 converts those in one instruction, where an
    unsigned one takes a test and a branch. The same values for every slot
    and position below 2^63. */
inline double slotAsDouble (std::size_t slot) noexcept
{
    return static_cast<double> (static_cast<std::int64_t> (slot));
}
inline std::size_t wholeSlot (double position) noexcept
{
    return static_cast<std::size_t> (static_cast<std::int64_t> (position));
}

/** Where a fractional position 0 <= position < length reads a line: the
    two slots and the fraction between them. A position a hair below the
    length can round up to the length itself when the wrap is added; that
    index is taken modulo the length. */
struct InterpolatedSlot
{
    std::size_t here, there;
    float fraction;
};

inline InterpolatedSlot interpolatedSlot (std::size_t length, double position) noexcept
{
    auto i = wholeSlot (position);
    const auto fraction = static_cast<float> (position - slotAsDouble (i));
    i = i >= length ? i - length : i;
    return { i, nextPosition (i, length), fraction };
}

/** Linear interpolation of a line at a slot. */
inline float readAt (const float* line, const InterpolatedSlot& slot) noexcept
{
    const float here = line[slot.here];
    return here + slot.fraction * (line[slot.there] - here);
}

/** The same read of a line whose slots from readable on count as +0. */
inline float readAt (const float* line, const InterpolatedSlot& slot, std::size_t readable) noexcept
{
    const float here = slot.here < readable ? line[slot.here] : 0.0f;
    const float there = slot.there < readable ? line[slot.there] : 0.0f;
    return here + slot.fraction * (there - here);
}

/** Linear interpolation at a fractional position 0 <= position < length. */
inline float readInterpolated (const float* line, std::size_t length, double position) noexcept
{
    return readAt (line, interpolatedSlot (length, position));
}

/** Bit for bit equality, through integer copies rather than memcmp: GCC
    leaves memcmp a library call even for four bytes, and the glides ask
    this a dozen times per frame. */
template <typename T>
bool sameBits (const T& a, const T& b) noexcept
{
    static_assert (std::is_trivially_copyable_v<T>);
    if constexpr (sizeof (T) == sizeof (std::uint32_t))
    {
        std::uint32_t x, y;
        std::memcpy (&x, &a, sizeof x);
        std::memcpy (&y, &b, sizeof y);
        return x == y;
    }
    else if constexpr (sizeof (T) % sizeof (std::uint64_t) == 0)
    {
        constexpr std::size_t words = sizeof (T) / sizeof (std::uint64_t);
        std::uint64_t wordsA[words], wordsB[words];
        std::memcpy (wordsA, &a, sizeof (T));
        std::memcpy (wordsB, &b, sizeof (T));
        std::uint64_t differing = 0;
        for (std::size_t w = 0; w < words; ++w)
            differing |= wordsA[w] ^ wordsB[w];
        return differing == 0;
    }
    else
    {
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }
}

/** A stage's output frame, written with one 8-byte store. The next stage
    may read the frame as one pair (the drive's tanh, the room's by-value
    call), and a pair load that two 4-byte stores must feed waits for them
    to leave the store buffer, on the sample's own path. */
inline void storeFrame (std::array<float, 2>& frame, float left, float right) noexcept
{
#if defined(__SSE2__)
    const __m128 pair = _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right));
    std::memcpy (frame.data(), &pair, sizeof frame);
#else
    frame = { left, right };
#endif
}

#if defined(__SSE2__)
/** Two floats in lanes 0 and 1 of an SSE register, zeros above, with one
    8-byte load: a zeroed register on the stack with the pair copied over
    it would be read back as 16 bytes that no one store can forward. */
inline __m128 pairInLanes (const std::array<float, 2>& pair) noexcept
{
    return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pair.data())));
}
#endif

inline std::uint32_t bitsOf (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

inline std::uint64_t bitsOf (double value) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

/** One-pole glide toward a block target, once per frame; reports whether
    the value's bits changed. */
inline bool glide (float& value, float goal, float coefficient) noexcept
{
    const float before = value;
    value = value + (goal - value) * coefficient;
    return ! sameBits (before, value);
}

/** frac(x) = x - floor(x). Inside (0, 1) floor is +0 and x - 0 is x, so
    the common case skips the rounding. */
inline double wrapPhase (double advanced) noexcept
{
    return (advanced > 0.0 && advanced < 1.0) ? advanced : advanced - std::floor (advanced);
}

} // namespace tarv::effects_detail
