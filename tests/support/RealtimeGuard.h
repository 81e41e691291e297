#pragma once

#include <array>
#include <cstddef>

namespace tarv::test
{

/** What a real-time path must not do. The hooks in RealtimeGuard.cpp report
    heap traffic and thread synchronisation; further hooks report through
    RealtimeGuard::note with their own event. */
enum class RealtimeEvent
{
    allocation,   // operator new, malloc, calloc, realloc, the aligned forms
    deallocation, // operator delete, free
    lock,         // taking or waiting on a mutex, rwlock, spin lock, semaphore or condition; a futex syscall
    unlock,       // releasing one of those, posting a semaphore, signalling a condition
    numEvents
};

/** Counts real-time hazards that happen on the current thread while the guard
    is alive: every call of the global operator new/delete and of the malloc
    family, and every call of the pthread mutex, rwlock, spin-lock, condition
    and semaphore functions, which RealtimeGuard.cpp replaces in the test
    binary that links it (the lock hooks forward to the C library through
    dlsym (RTLD_NEXT)). Other threads are not counted. Guards nest; each one
    sees the events since its own construction.

        tarv::test::RealtimeGuard guard;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.locks(), 0u);

    A lock taken inside the C library itself (stdio, the allocator) goes
    through its private entry points and is not seen; std::mutex, std::
    condition_variable, std::shared_mutex and everything built on pthreads
    outside the C library is.

    Sanitizer builds bring their own allocator and intercept the pthread
    functions themselves, so there the hooks are left out and isAvailable()
    is false. */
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
    std::size_t locks() const noexcept { return count (RealtimeEvent::lock); }
    std::size_t unlocks() const noexcept { return count (RealtimeEvent::unlock); }

    /** Everything counted: 0 means the guarded code was real-time safe. */
    std::size_t hazards() const noexcept;

    /** Records one event for the current thread if a guard is alive on it.
        Called from the interposed functions; must not allocate. */
    static void note (RealtimeEvent event) noexcept;

    /** True when the counting hooks are compiled in. */
    static bool isAvailable() noexcept;

private:
    std::array<std::size_t, static_cast<std::size_t> (RealtimeEvent::numEvents)> start {};
};

} // namespace tarv::test
