#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace tarv::midi
{
/** Short MIDI messages from one thread that must not wait (a JACK process
    callback, the sequencer's reader) to the message thread: a fixed ring
    with one writer and one reader, no allocation and no lock. A message
    that finds the ring full is dropped; longer messages (SysEx) are
    ignored, since no binding takes them. */
class MidiQueue
{
public:
    /** From the writing thread only. */
    void push (const std::uint8_t* bytes, int size) noexcept
    {
        if (size < 1 || size > 3)
            return;
        const auto scope = fifo.write (1);
        if (scope.blockSize1 == 0)
            return;
        auto& slot = slots[static_cast<std::size_t> (scope.startIndex1)];
        slot.size = static_cast<std::uint8_t> (size);
        std::copy (bytes, bytes + size, slot.bytes.begin());
    }

    /** From the reading thread only: calls `take (juce::MidiMessage)` for
        each message waiting. */
    template <typename Take>
    void drain (Take&& take)
    {
        for (;;)
        {
            Slot slot;
            {
                const auto scope = fifo.read (1);
                if (scope.blockSize1 == 0)
                    return;
                slot = slots[static_cast<std::size_t> (scope.startIndex1)];
            }
            take (juce::MidiMessage (slot.bytes.data(), slot.size));
        }
    }

private:
    struct Slot
    {
        std::array<std::uint8_t, 3> bytes {};
        std::uint8_t size = 0;
    };
    static constexpr int capacity = 1024;
    juce::AbstractFifo fifo { capacity };
    std::array<Slot, capacity> slots {};
};
} // namespace tarv::midi
