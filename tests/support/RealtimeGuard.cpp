/*
 * Replaces the global operator new and delete, the malloc family, the pthread and semaphore calls
 * and syscall() for the whole binary, and tallies them per thread while a guard is alive there. A
 * call enters a replacement, passes through RealtimeGuard::note, which raises a thread-local
 * counter, and then goes on to the C library. A guard copies the counters when it is built, and
 * its count() and hazards() subtract that copy from the current values. When a sanitizer is
 * detected the replacements drop out, and the guard still compiles but reports zeros unless other
 * code calls note.
 */
#include "RealtimeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers through these predefined macros, while Clang answers through
// __has_feature, so both are asked. The second test is nested because a compiler without
// __has_feature could not parse it in the same condition.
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
// The enumerator numEvents stands last, so its value is the number of real events, here 4. A new
// event must go before it, or the arrays sized by it get no slot for that event.
constexpr auto numEvents = static_cast<std::size_t> (RealtimeEvent::numEvents);

// Plain zero-initialised thread-locals: no constructor runs, so the
// allocation hooks can touch them at any time, even during thread start-up.
thread_local int activeGuards = 0;
// These are running totals that no guard resets. Nested guards depend on that, since an inner
// guard that cleared them would spoil the outer one's difference.
thread_local std::array<std::size_t, numEvents> eventCounts {};
} // namespace

// The copy is taken in the initialiser, before the guard becomes active. For example, with an
// outer guard started at 0 and two allocations made, an inner guard starts at 2; after one more
// allocation the outer reports 3 and the inner 1.
RealtimeGuard::RealtimeGuard() noexcept : start (eventCounts) { ++activeGuards; }

// The counter is thread-local, so a guard must end on the thread that built it. Otherwise one
// thread would go on counting and the other's number of guards would drop below zero.
RealtimeGuard::~RealtimeGuard() { --activeGuards; }

// Reads the calling thread's totals, so ask on the thread that built the guard. The event must be
// a real one, since numEvents as an argument would index one past the end.
std::size_t RealtimeGuard::count (RealtimeEvent event) const noexcept
{
    const auto index = static_cast<std::size_t> (event);
    return eventCounts[index] - start[index];
}

std::size_t RealtimeGuard::hazards() const noexcept
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < numEvents; ++i)
        total += eventCounts[i] - start[i];
    return total;
}

// Without an active guard this is one thread-local test, so the hooks can call it from anywhere in
// the program. It must not allocate or lock, as either would lead back into a hook.
void RealtimeGuard::note (RealtimeEvent event) noexcept
{
    if (activeGuards > 0)
        ++eventCounts[static_cast<std::size_t> (event)];
}

bool RealtimeGuard::isAvailable() noexcept { return TARV_REALTIME_HOOKS != 0; }

} // namespace tarv::test

#if TARV_REALTIME_HOOKS

// glibc's own allocator under its internal names; the replacements below
// count each call and forward to it (ELF symbol interposition).
extern "C"
{
    // Forwarding needs these names because a plain malloc call here would resolve to the
    // replacement below and recurse without end.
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

// Freeing null does nothing, so it is not counted as a deallocation, though it is still forwarded.
void countedFree (void* pointer) noexcept
{
    if (pointer != nullptr)
        RealtimeGuard::note (RealtimeEvent::deallocation);
    __libc_free (pointer);
}

// Follows the standard contract for operator new: on failure it calls the installed new-handler
// and tries again, and throws once no handler is set. The event is noted outside the loop, so one
// request counts once however many retries it takes.
void* newOrThrow (std::size_t size)
{
    RealtimeGuard::note (RealtimeEvent::allocation);
    for (;;)
    {
        // A request for 0 bytes becomes 1, because malloc (0) may return null, which this loop
        // would take for a failure, while operator new must return a non-null pointer.
        if (void* pointer = __libc_malloc (size == 0 ? 1 : size))
            return pointer;
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

// The same retry loop over memalign. Its blocks come from the same heap as malloc's, which lets
// the aligned deletes use the ordinary free.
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

// Goes through the throwing form so that the new-handler still runs, then turns an exception,
// including one thrown by the handler itself, into null.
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

    // Both factors are passed on unmultiplied, which leaves the overflow check and the zeroing to
    // the C library.
    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __libc_calloc (count, size);
    }

    // Counts as one allocation whether the block grows in place or moves; no separate deallocation
    // is noted for the old block.
    void* realloc (void* pointer, std::size_t size) noexcept
    {
        RealtimeGuard::note (RealtimeEvent::allocation);
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept { return countedMemalign (alignment, size); }
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return countedMemalign (alignment, size); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // POSIX wants a power of two no smaller than a pointer. A power of two shares no bit with
        // the number below it: 16 & 15 is 0, but 24 & 23 is 16, so 24 is refused. A refused call
        // is not counted, and errors come back as the return value with the result pointer left
        // untouched.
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
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return alignedNewOrNull (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return alignedNewOrNull (size, alignment);
}

// Every form of delete ends in countedFree, since all the forms of new above draw from one heap.
// The size and alignment arguments are therefore not needed.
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

#if TARV_REALTIME_HOOKS

// The pthread synchronisation functions. Each replacement counts the call
// and forwards to the C library's own function, found with dlsym (RTLD_NEXT)
// on first use. The lookup is kept in a plain atomic, not a function-local
// static: a static's guard takes a mutex, which would come back here.
namespace
{
// Returns the next definition of the name after this binary's own in the search order. Two threads
// may both find the slot empty on first use; they look up the same function and store the same
// address, so no lock is needed.
template <typename Function>
Function* nextSymbol (std::atomic<void*>& slot, const char* name, const char* version = nullptr) noexcept
{
    void* symbol = slot.load (std::memory_order_acquire);
    if (symbol == nullptr)
    {
        symbol = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : dlsym (RTLD_NEXT, name);
        if (symbol == nullptr)
            std::abort(); // a test binary without the C library's function cannot forward
        slot.store (symbol, std::memory_order_release);
    }
    return reinterpret_cast<Function*> (symbol);
}

// The condition functions exist in two ABIs; an unversioned lookup can
// return the old one, which is incompatible with the headers in use.
constexpr const char* conditionVersion = "GLIBC_2.3.2";
} // namespace

// The function-local slot gives each forwarded function its own cached address. The parameters are
// passed in brackets twice, once as a declaration that also forms the function type and once as
// bare names for the call. The event is noted before forwarding, so try and timed calls count even
// when they fail or time out.
#define TARV_FORWARD(event, result, name, version, parameters, arguments)      \
    extern "C" result name parameters noexcept                                 \
    {                                                                          \
        static std::atomic<void*> next { nullptr };                            \
        RealtimeGuard::note (RealtimeEvent::event);                            \
        return nextSymbol<result parameters> (next, #name, version) arguments; \
    }

TARV_FORWARD (lock, int, pthread_mutex_lock, nullptr, (pthread_mutex_t * m), (m))
TARV_FORWARD (lock, int, pthread_mutex_trylock, nullptr, (pthread_mutex_t * m), (m))
TARV_FORWARD (lock, int, pthread_mutex_timedlock, nullptr, (pthread_mutex_t * m, const timespec* t), (m, t))
TARV_FORWARD (lock, int, pthread_mutex_clocklock, nullptr, (pthread_mutex_t * m, clockid_t c, const timespec* t),
              (m, c, t))
TARV_FORWARD (unlock, int, pthread_mutex_unlock, nullptr, (pthread_mutex_t * m), (m))

TARV_FORWARD (lock, int, pthread_rwlock_rdlock, nullptr, (pthread_rwlock_t * l), (l))
TARV_FORWARD (lock, int, pthread_rwlock_wrlock, nullptr, (pthread_rwlock_t * l), (l))
TARV_FORWARD (lock, int, pthread_rwlock_tryrdlock, nullptr, (pthread_rwlock_t * l), (l))
TARV_FORWARD (lock, int, pthread_rwlock_trywrlock, nullptr, (pthread_rwlock_t * l), (l))
TARV_FORWARD (lock, int, pthread_rwlock_timedrdlock, nullptr, (pthread_rwlock_t * l, const timespec* t), (l, t))
TARV_FORWARD (lock, int, pthread_rwlock_timedwrlock, nullptr, (pthread_rwlock_t * l, const timespec* t), (l, t))
TARV_FORWARD (lock, int, pthread_rwlock_clockrdlock, nullptr, (pthread_rwlock_t * l, clockid_t c, const timespec* t),
              (l, c, t))
TARV_FORWARD (lock, int, pthread_rwlock_clockwrlock, nullptr, (pthread_rwlock_t * l, clockid_t c, const timespec* t),
              (l, c, t))
TARV_FORWARD (unlock, int, pthread_rwlock_unlock, nullptr, (pthread_rwlock_t * l), (l))

TARV_FORWARD (lock, int, pthread_spin_lock, nullptr, (pthread_spinlock_t * l), (l))
TARV_FORWARD (lock, int, pthread_spin_trylock, nullptr, (pthread_spinlock_t * l), (l))
TARV_FORWARD (unlock, int, pthread_spin_unlock, nullptr, (pthread_spinlock_t * l), (l))

TARV_FORWARD (lock, int, pthread_cond_wait, conditionVersion, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
TARV_FORWARD (lock, int, pthread_cond_timedwait, conditionVersion,
              (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t), (c, m, t))
TARV_FORWARD (lock, int, pthread_cond_clockwait, nullptr,
              (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
TARV_FORWARD (unlock, int, pthread_cond_signal, conditionVersion, (pthread_cond_t * c), (c))
TARV_FORWARD (unlock, int, pthread_cond_broadcast, conditionVersion, (pthread_cond_t * c), (c))

TARV_FORWARD (lock, int, sem_wait, nullptr, (sem_t * s), (s))
TARV_FORWARD (lock, int, sem_trywait, nullptr, (sem_t * s), (s))
TARV_FORWARD (lock, int, sem_timedwait, nullptr, (sem_t * s, const timespec* t), (s, t))
TARV_FORWARD (lock, int, sem_clockwait, nullptr, (sem_t * s, clockid_t c, const timespec* t), (s, c, t))
TARV_FORWARD (unlock, int, sem_post, nullptr, (sem_t * s), (s))

#undef TARV_FORWARD

// Code that waits on a futex itself (rather than through pthreads) goes
// through syscall().
extern "C" long syscall (long number, ...) noexcept
{
    static std::atomic<void*> next { nullptr };

    // The futex operation is not examined, so a wake counts as a lock just as a wait does.
    if (number == SYS_futex)
        RealtimeGuard::note (RealtimeEvent::lock);

    // Every Linux system call takes at most six register-sized arguments.
    va_list list;
    va_start (list, number);
    // Callers may pass fewer than six arguments; the kernel ignores those that the given call does
    // not use.
    long a[6];
    for (auto& argument : a)
        argument = va_arg (list, long);
    va_end (list);

    using Syscall = long (long, ...);
    // The type is variadic like the real function, so the arguments are passed by the matching
    // calling convention. The C library's version also sets errno, which callers then see as
    // usual.
    return nextSymbol<Syscall> (next, "syscall") (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

#endif
