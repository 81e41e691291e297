#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarv
{

/** Clears a stage's delay lines after a reset a stretch at a time instead
    of all at once (the echo lines alone hold 2.2 s of audio). Every slot
    below zeroedUpTo() has been zeroed since the reset; the slots from it on
    still hold older samples and read as +0, the value the clear would have
    left there.

    After a reset every line's position runs up from slot 0, one slot per
    frame, until it wraps. The stage announces every frame it runs or skips
    before it touches a line, and the mark moves a stretch beyond the
    furthest position whenever that position reaches it: no write lands
    above the mark, a line only wraps once it is wholly zeroed, and no
    frame zeroes more than one stretch (plus the frames it skips). */
class LazyLineClear
{
public:
    static constexpr std::size_t stretchSlots = 4096;

    /** After a reset: the lines' contents are to be forgotten. */
    void restart() noexcept { zeroed = ran = 0; }

    /** After the lines were filled with +0 anew. */
    void finish (std::size_t longestLine) noexcept { zeroed = longestLine; }

    std::size_t zeroedUpTo() const noexcept { return zeroed; }

    /** A slot as the stage reads it. */
    float read (const std::vector<float>& line, std::size_t slot) const noexcept
    {
        return slot < zeroed ? line[slot] : 0.0f;
    }

    /** Before frames frames run or are skipped: every position they reach
        must lie below the mark. lineSets are the stage's arrays of lines. */
    template <typename... LineSets>
    void beforeFrames (std::size_t frames, std::size_t longestLine, LineSets&... lineSets) noexcept
    {
        if (zeroed >= longestLine)
            return;

        ran += frames;
        if (ran <= zeroed)
            return;

        zeroUpTo (std::min (longestLine, ran + stretchSlots), lineSets...);
    }

    /** Zeroes the rest at once: for test set-up that writes anywhere. */
    template <typename... LineSets>
    void zeroAll (std::size_t longestLine, LineSets&... lineSets) noexcept
    {
        if (zeroed < longestLine)
            zeroUpTo (longestLine, lineSets...);
    }

private:
    template <typename... LineSets>
    void zeroUpTo (std::size_t end, LineSets&... lineSets) noexcept
    {
        const auto zeroSet = [this, end] (auto& lines)
        {
            for (auto& line : lines)
            {
                const auto size = line.size();
                const auto first = static_cast<std::ptrdiff_t> (std::min (zeroed, size));
                std::fill (line.begin() + first, line.begin() + static_cast<std::ptrdiff_t> (std::min (end, size)),
                           0.0f);
            }
        };
        (zeroSet (lineSets), ...);
        zeroed = end;
    }

    std::size_t zeroed = 0;
    std::size_t ran = 0; // frames since the reset, until the lines are zeroed
};

} // namespace tarv
