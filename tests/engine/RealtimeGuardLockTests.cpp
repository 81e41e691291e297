#include "support/RealtimeTest.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using namespace tarv::test;

using RealtimeGuardLocks = RealtimeTest;

TEST_F (RealtimeGuardLocks, CountsTheStandardLibrarysLocks)
{
    // The standard library's locks are built on pthreads, so one hook per
    // pthread function covers every C++ form.
    std::mutex mutex;
    std::shared_mutex shared;
    std::condition_variable condition;

    RealtimeGuard guard;
    {
        std::lock_guard<std::mutex> hold (mutex); // lock + unlock
    }
    if (mutex.try_lock()) // trylock
        mutex.unlock();   // unlock
    {
        std::shared_lock<std::shared_mutex> reading (shared); // rdlock + unlock
    }
    {
        std::unique_lock<std::shared_mutex> writing (shared); // wrlock + unlock
    }
    condition.notify_one(); // signal
    condition.notify_all(); // broadcast

    EXPECT_EQ (guard.locks(), 4u);
    EXPECT_EQ (guard.unlocks(), 6u);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.hazards(), 10u);
}

TEST_F (RealtimeGuardLocks, CountsWaitsSemaphoresSpinLocksAndFutexCalls)
{
    std::mutex mutex;
    std::condition_variable condition;
    sem_t semaphore;
    ASSERT_EQ (sem_init (&semaphore, 0, 1), 0);
    pthread_spinlock_t spin;
    ASSERT_EQ (pthread_spin_init (&spin, PTHREAD_PROCESS_PRIVATE), 0);
    int futexWord = 0;

    RealtimeGuard guard;
    sem_wait (&semaphore);                   // lock: takes the one unit
    EXPECT_NE (sem_trywait (&semaphore), 0); // lock: nothing left
    sem_post (&semaphore);                   // unlock
    pthread_spin_lock (&spin);               // lock
    pthread_spin_unlock (&spin);             // unlock
    {
        std::unique_lock<std::mutex> hold (mutex);                // lock
        condition.wait_for (hold, std::chrono::microseconds (1)); // lock (the timed wait)
    }                                                             // unlock
    // A futex wake on a word nobody waits for returns 0 at once.
    EXPECT_EQ (syscall (SYS_futex, &futexWord, 1 /* FUTEX_WAKE */, 1, nullptr, nullptr, 0), 0); // lock

    // pthread_cond_timedwait locks and unlocks the mutex internally, through
    // the C library's private entry points, which the hooks do not see.
    EXPECT_EQ (guard.locks(), 6u);
    EXPECT_EQ (guard.unlocks(), 3u);

    pthread_spin_destroy (&spin);
    sem_destroy (&semaphore);
}

TEST_F (RealtimeGuardLocks, SeesNothingFromPlainAtomics)
{
    // Atomics are how the audio thread shares values without locks; they
    // must not show up as lock events.
    std::atomic<float> value { 0.0f };
    std::atomic<bool> flag { false };

    RealtimeGuard guard;
    value.store (1.0f);
    const bool old = flag.exchange (true);
    EXPECT_FALSE (old);
    EXPECT_EQ (value.load(), 1.0f);
    EXPECT_EQ (guard.hazards(), 0u);
}
} // namespace
