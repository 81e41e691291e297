#include "RealtimeGuard.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define TARV_REALTIME_HOOKS 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define TARV_REALTIME_HOOKS 0
    #endif
#endif

#ifndef TARV_REALTIME_HOOKS
    #define TARV_REALTIME_HOOKS 1
#endif

namespace tarv::test
{

namespace
{
    constexpr auto numEvents = static_cast<std::size_t> (RealtimeEvent::numEvents);

    // Plain zero-initialised thread-locals: no constructor runs, so the
    // allocation hooks can touch them at any time, even during thread start-up.
    thread_local int activeGuards = 0;
    thread_local std::array<std::size_t, numEvents> eventCounts {};
} // namespace

RealtimeGuard::RealtimeGuard() noexcept
    : start (eventCounts)
{
    ++activeGuards;
}

RealtimeGuard::~RealtimeGuard()
{
    --activeGuards;
}

std::size_t RealtimeGuard::count (RealtimeEvent event) const noexcept
{
    const auto index = static_cast<std::size_t> (event);
    return eventCounts[index] - start[index];
}

void RealtimeGuard::note (RealtimeEvent event) noexcept
{
    if (activeGuards > 0)
        ++eventCounts[static_cast<std::size_t> (event)];
}

bool RealtimeGuard::isAvailable() noexcept
{
    return TARV_REALTIME_HOOKS != 0;
}

} // namespace tarv::test

#if TARV_REALTIME_HOOKS

// glibc's own allocator under its internal names; the replacements below
// count each call and forward to it (ELF symbol interposition).
extern "C"
{
    void* __libc_malloc (std::size_t size) noexcept;
    void* __libc_calloc (std::size_t count, std::size_t size) noexcept;
    void* __libc_realloc (void* pointer, std::size_t size) noexcept;
    void* __libc_memalign (std::size_t alignment, std::size_t size) noexcept;
    void* __libc_valloc (std::size_t size) noexcept;
    void* __libc_pvalloc (std::size_t size) noexcept;
    void __libc_free (void* pointer) noexcept;
}

namespace
{
using tarv::test::RealtimeEvent;
using tarv::test::RealtimeGuard;

void* countedMalloc (std::size_t size) noexcept
{
    RealtimeGuard::note (RealtimeEvent::allocation);
    return __libc_malloc (size);
}

void* countedMemalign (std::size_t alignment, std::size_t size) noexcept
{
    RealtimeGuard::note (RealtimeEvent::allocation);
    return __libc_memalign (alignment, size);
}

void countedFree (void* pointer) noexcept
{
    if (pointer != nullptr)
        RealtimeGuard::note (RealtimeEvent::deallocation);
    __libc_free (pointer);
}

void* newOrThrow (std::size_t size)
{
    RealtimeGuard::note (RealtimeEvent::allocation);
    for (;;)
    {
        if (void* pointer = __libc_malloc (size == 0 ? 1 : size))
            return pointer;
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* alignedNewOrThrow (std::size_t size, std::align_val_t alignment)
{
    RealtimeGuard::note (RealtimeEvent::allocation);
    for (;;)
    {
        if (void* pointer = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
            return pointer;
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* newOrNull (std::size_t size) noexcept
{
    try
    {
        return newOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* alignedNewOrNull (std::size_t size, std::align_val_t alignment) noexcept
{
    try
    {
        return alignedNewOrThrow (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size) noexcept { return countedMalloc (size); }
    void free (void* pointer) noexcept { countedFree (pointer); }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept { return countedMemalign (alignment, size); }
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return countedMemalign (alignment, size); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* pointer = countedMemalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __libc_pvalloc (size);
    }
}

void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return newOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return newOrNull (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return alignedNewOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return alignedNewOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return alignedNewOrNull (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return alignedNewOrNull (size, alignment); }

void operator delete (void* pointer) noexcept { countedFree (pointer); }
void operator delete[] (void* pointer) noexcept { countedFree (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { countedFree (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { countedFree (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { countedFree (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { countedFree (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { countedFree (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { countedFree (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { countedFree (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { countedFree (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { countedFree (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { countedFree (pointer); }

#endif
