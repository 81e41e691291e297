/*
 * Tracks one wrapping run of ring slots and zeroes it piece by piece, from the front, in both
 * rings alike. mark sets the run; zeroFor and zeroAll shorten it through zero.
 */
#include "DeferredSilence.h"

#include <algorithm>

namespace tarv
{

void DeferredSilence::mark (int first, int count, int capacity, std::vector<float>& left,
                            std::vector<float>& right) noexcept
{
    const auto newFirst = static_cast<std::size_t> (first);
    const auto newCount = static_cast<std::size_t> (std::max (count, 0));
    const auto newSize = static_cast<std::size_t> (capacity);

    if (newCount == 0)
        return; // the region was recorded in full; an older run stays as it is

    if (remaining > 0)
    {
        // Still silent inside the new run: it takes the old one over.
        const auto offset = next >= newFirst ? next - newFirst : next + newSize - newFirst;
        // In a ring of 100, a pending 10 slots from 95 sit at offset 5 of a new 20 from 90; 5 + 10
        // fits, so nothing is zeroed. Otherwise zeroAll must come before the fields change, as it
        // works on the old run.
        if (newSize != ringSize || offset + remaining > newCount)
            zeroAll (left, right);
    }

    next = newFirst;
    remaining = newCount;
    ringSize = newSize;
}

void DeferredSilence::zeroFor (int frames, std::vector<float>& left, std::vector<float>& right) noexcept
{
    constexpr int blockOfNoFrames = 64;
    // Blocks under 64 frames count as 64, so up to 4096 slots go per call.
    const auto limit =
        static_cast<std::size_t> (slotsPerFrame) * static_cast<std::size_t> (std::max (frames, blockOfNoFrames));
    zero (std::min (limit, remaining), left, right);
}

void DeferredSilence::zeroAll (std::vector<float>& left, std::vector<float>& right) noexcept
{
    zero (remaining, left, right);
}

void DeferredSilence::zero (std::size_t count, std::vector<float>& left, std::vector<float>& right) noexcept
{
    while (count > 0)
    {
        // Stops at the ring's end to keep the fills in bounds; the next pass goes on from slot 0.
        const auto run = std::min (count, ringSize - next);
        std::fill_n (left.begin() + static_cast<std::ptrdiff_t> (next), run, 0.0f);
        std::fill_n (right.begin() + static_cast<std::ptrdiff_t> (next), run, 0.0f);
        next = next + run == ringSize ? 0 : next + run;
        remaining -= run;
        count -= run;
    }
}

} // namespace tarv
