#pragma once

#include <array>
#include <cstddef>

namespace tarv::test
{

/** What a real-time path must not do. The hooks in RealtimeGuard.cpp report
    heap traffic; further hooks (locks, for instance) report through
    RealtimeGuard::note with their own event. */
enum class RealtimeEvent
{
    allocation,
    deallocation,
    numEvents
};

/** Counts real-time hazards that happen on the current thread while the guard
    is alive: every call of the global operator new/delete and of the malloc
    family, which RealtimeGuard.cpp replaces in the test binary that links it.
    Other threads are not counted. Guards nest; each one sees the events since
    its own construction.

        tarv::test::RealtimeGuard guard;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (guard.allocations(), 0u);

    Sanitizer builds bring their own allocator, so there the hooks are left
    out and isAvailable() is false. */
class RealtimeGuard
{
public:
    RealtimeGuard() noexcept;
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    std::size_t count (RealtimeEvent event) const noexcept;
    std::size_t allocations() const noexcept { return count (RealtimeEvent::allocation); }
    std::size_t deallocations() const noexcept { return count (RealtimeEvent::deallocation); }

    /** Records one event for the current thread if a guard is alive on it.
        Called from the interposed functions; must not allocate. */
    static void note (RealtimeEvent event) noexcept;

    /** True when the counting hooks are compiled in. */
    static bool isAvailable() noexcept;

private:
    std::array<std::size_t, static_cast<std::size_t> (RealtimeEvent::numEvents)> start {};
};

} // namespace tarv::test
