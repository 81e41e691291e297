#pragma once

#include <cstddef>
#include <vector>

namespace tarv
{

/** A run of record-ring slots that plays as silence while it still holds
    older audio. Capture marks the never-recorded part of its region here
    instead of zero-filling up to 16 seconds of both rings in one block;
    each block then zeroes the next bounded stretch of it. A read inside the
    run yields +0, the value the fill would have left there, so the rings
    read the same as if they had been filled at once.

    The stretch each block zeroes is at least as long as the block, and the
    run starts where the recorder will arrive first, so recording never
    reaches a slot of the run before it is zeroed. */
class DeferredSilence
{
public:
    /** Slots zeroed per frame of a block, per ring. */
    static constexpr int slotsPerFrame = 64;

    /** From now on count slots from first (wrapping at capacity) read as
        silence. A run still pending that the new one does not contain is
        zeroed first; a count of 0 leaves the pending run as it is. */
    void mark (int first, int count, int capacity, std::vector<float>& left, std::vector<float>& right) noexcept;

    bool covers (std::size_t slot) const noexcept
    {
        if (remaining == 0)
            return false;
        const auto distance = slot >= next ? slot - next : slot + ringSize - next;
        return distance < remaining;
    }

    /** What a loop reads from the ring at slot. */
    float read (const std::vector<float>& ring, std::size_t slot) const noexcept
    {
        return covers (slot) ? 0.0f : ring[slot];
    }

    /** Zeroes the run's next slots, at most slotsPerFrame * frames of them
        (and at least one block's worth for a block with no frames). */
    void zeroFor (int frames, std::vector<float>& left, std::vector<float>& right) noexcept;

    /** Zeroes what is left of the run, e.g. before the recorder jumps. */
    void zeroAll (std::vector<float>& left, std::vector<float>& right) noexcept;

    /** Drops the run without zeroing: the rings were just filled anew. */
    void forget() noexcept { remaining = 0; }

    std::size_t pending() const noexcept { return remaining; }

private:
    void zero (std::size_t count, std::vector<float>& left, std::vector<float>& right) noexcept;

    std::size_t next = 0;
    std::size_t remaining = 0;
    std::size_t ringSize = 1;
};

} // namespace tarv
