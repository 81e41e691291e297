// The Windows build of the counting hooks (the ELF build is
// RealtimeGuard.cpp). MinGW links statically, so the hooks are the linker's
// --wrap of the malloc family, which libstdc++'s operator new and delete
// call too; tests/windows/CMakeLists.txt adds the --wrap options. Locks are
// not counted here: the engine's freedom from locks is proved on Linux.
#include "RealtimeGuard.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <windows.h>

namespace tarv::test
{

namespace
{
constexpr auto numEvents = static_cast<std::size_t> (RealtimeEvent::numEvents);

struct ThreadCounts
{
    int activeGuards = 0;
    std::array<std::size_t, numEvents> events {};
};

// MinGW's thread_local allocates through malloc on first use, and a
// function-local static's guard can take a lock, both of which come back
// into the hooks; the thread's counts live in a Win32 TLS slot instead,
// on the process heap, made by the first guard on the thread.
std::atomic<DWORD> slot { TLS_OUT_OF_INDEXES };

DWORD countsSlot()
{
    auto current = slot.load();
    if (current == TLS_OUT_OF_INDEXES)
    {
        const auto made = TlsAlloc();
        if (! slot.compare_exchange_strong (current, made))
            TlsFree (made);
        current = slot.load();
    }
    return current;
}

ThreadCounts* existingCounts() noexcept
{
    const auto current = slot.load();
    return current == TLS_OUT_OF_INDEXES ? nullptr : static_cast<ThreadCounts*> (TlsGetValue (current));
}

ThreadCounts& threadCounts()
{
    auto* counts = existingCounts();
    if (counts == nullptr)
    {
        counts = new (HeapAlloc (GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof (ThreadCounts))) ThreadCounts();
        TlsSetValue (countsSlot(), counts);
    }
    return *counts;
}
} // namespace

RealtimeGuard::RealtimeGuard() noexcept : start (threadCounts().events) { ++threadCounts().activeGuards; }

RealtimeGuard::~RealtimeGuard() { --threadCounts().activeGuards; }

std::size_t RealtimeGuard::count (RealtimeEvent event) const noexcept
{
    const auto index = static_cast<std::size_t> (event);
    return threadCounts().events[index] - start[index];
}

std::size_t RealtimeGuard::hazards() const noexcept
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < numEvents; ++i)
        total += threadCounts().events[i] - start[i];
    return total;
}

void RealtimeGuard::note (RealtimeEvent event) noexcept
{
    auto* counts = existingCounts();
    if (counts != nullptr && counts->activeGuards > 0)
        ++counts->events[static_cast<std::size_t> (event)];
}

bool RealtimeGuard::isAvailable() noexcept { return true; }

} // namespace tarv::test

using tarv::test::RealtimeEvent;
using tarv::test::RealtimeGuard;

extern "C"
{
    void* __real_malloc (std::size_t size);
    void* __real_calloc (std::size_t count, std::size_t size);
    void* __real_realloc (void* pointer, std::size_t size);
    void __real_free (void* pointer);

    void* __wrap_malloc (std::size_t size)
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __real_malloc (size);
    }

    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __real_calloc (count, size);
    }

    void* __wrap_realloc (void* pointer, std::size_t size)
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __real_realloc (pointer, size);
    }

    void __wrap_free (void* pointer)
    {
        if (pointer != nullptr)
            RealtimeGuard::note (RealtimeEvent::deallocation);
        __real_free (pointer);
    }
}
