#include "audio/engine/RenderWorkers.h"

#include <algorithm>
#include <climits>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
constexpr int maximumHelpers = 15;
// Spins of the caller waiting for an item a helper has begun before it
// starts giving its processor away between looks.
constexpr int spinsBeforeYielding = 2000;

uint64_t stateOf (uint32_t generation, uint32_t nextItem) noexcept { return ((uint64_t) generation << 32) | nextItem; }
uint32_t generationOf (uint64_t state) noexcept { return (uint32_t) (state >> 32); }
uint32_t itemOf (uint64_t state) noexcept { return (uint32_t) state; }

int* futexWord (std::atomic<uint32_t>& word) noexcept
{
    static_assert (sizeof (std::atomic<uint32_t>) == sizeof (int) && std::atomic<uint32_t>::is_always_lock_free);
    return reinterpret_cast<int*> (&word);
}

void spinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

RenderWorkers::RenderWorkers() = default;

RenderWorkers::~RenderWorkers() { stop(); }

int RenderWorkers::defaultCount()
{
    const int cores = (int) std::thread::hardware_concurrency();
    return std::clamp (cores - 1, 0, maximumHelpers);
}

void RenderWorkers::start (int count)
{
    stop();
    quitting.store (false);
    callerSchedulingKnown = false;
    callerPolicy.store (-1);
    count = std::clamp (count, 0, maximumHelpers);
    threads.reserve ((size_t) count);

    for (int lane = 1; lane <= count; ++lane)
        threads.emplace_back ([this, lane] { workerLoop (lane); });
}

void RenderWorkers::stop()
{
    if (threads.empty())
        return;

    quitting.store (true);
    wakeWord.fetch_add (1, std::memory_order_release);
    syscall (SYS_futex, futexWord (wakeWord), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);

    for (auto& thread : threads)
        thread.join();

    threads.clear();
}

//==============================================================================
// The caller.

void RenderWorkers::run (int count, Task taskToRun, void* taskContext) noexcept
{
    if (count <= 0)
        return;

    // Nobody to share with, or nothing to share.
    if (threads.empty() || count == 1)
    {
        for (int item = 0; item < count; ++item)
            taskToRun (taskContext, item, 0);

        return;
    }

    if (!callerSchedulingKnown)
        adoptCallersScheduling();

    // The run's description first, then its number, which makes it visible.
    ++generation;
    itemCount.store (count, std::memory_order_relaxed);
    task.store (taskToRun, std::memory_order_relaxed);
    context.store (taskContext, std::memory_order_relaxed);
    finished.store (0, std::memory_order_relaxed);
    state.store (stateOf (generation, 0), std::memory_order_release);

    if (!helpersHeld.load (std::memory_order_relaxed))
        wakeHelpers (std::min ((int) threads.size(), count - 1));

    takePart (generation, 0);

    // Every item is claimed; wait for those a helper is still running.
    for (int spins = 0; finished.load (std::memory_order_acquire) < count; ++spins)
    {
        if (spins < spinsBeforeYielding)
            spinPause();
        else
            sched_yield(); // a helper may wait for this very processor
    }
}

void RenderWorkers::wakeHelpers (int count) noexcept
{
    wakeWord.fetch_add (1, std::memory_order_release);
    syscall (SYS_futex, futexWord (wakeWord), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

void RenderWorkers::adoptCallersScheduling() noexcept
{
    // System calls rather than pthread_getschedparam, which takes a lock.
    sched_param parameters{};
    const int policy = sched_getscheduler (0);

    if (policy >= 0 && sched_getparam (0, &parameters) == 0)
    {
        callerPriority.store (parameters.sched_priority, std::memory_order_relaxed);
        callerPolicy.store (policy, std::memory_order_release);
    }

    callerSchedulingKnown = true;
}

//==============================================================================
// Everyone.

void RenderWorkers::takePart (uint32_t runNumber, int lane) noexcept
{
    auto current = state.load (std::memory_order_acquire);

    for (;;)
    {
        if (generationOf (current) != runNumber)
            return;

        const uint32_t item = itemOf (current);
        const int count = itemCount.load (std::memory_order_relaxed);

        if ((int) item >= count)
            return;

        // A claim succeeds only while the run is the same and the item is
        // still the next one; so the run's description read above was not
        // being replaced, as a new run is handed out only after every item
        // of this one has finished.
        if (!state.compare_exchange_weak (current, stateOf (runNumber, item + 1), std::memory_order_acquire,
                                          std::memory_order_acquire))
            continue;

        task.load (std::memory_order_relaxed) (context.load (std::memory_order_relaxed), (int) item, lane);
        finished.fetch_add (1, std::memory_order_release);
        current = state.load (std::memory_order_acquire);
    }
}

//==============================================================================
// The helpers.

void RenderWorkers::workerLoop (int lane) noexcept
{
    pthread_setname_np (pthread_self(), "Oskra render");
    uint32_t seen = wakeWord.load (std::memory_order_acquire);
    int appliedPolicy = -1, appliedPriority = 0;

    for (;;)
    {
        const uint32_t word = wakeWord.load (std::memory_order_acquire);

        if (quitting.load (std::memory_order_acquire))
            return;

        if (word == seen)
        {
            syscall (SYS_futex, futexWord (wakeWord), FUTEX_WAIT_PRIVATE, (int) seen, nullptr, nullptr, 0);
            continue;
        }

        seen = word;

        if (const int policy = callerPolicy.load (std::memory_order_acquire);
            policy >= 0 && (policy != appliedPolicy || callerPriority.load (std::memory_order_relaxed) != appliedPriority))
        {
            // Tried once per change; without the right to it the helper stays as it is.
            appliedPolicy = policy;
            appliedPriority = callerPriority.load (std::memory_order_relaxed);
            sched_param parameters{};
            parameters.sched_priority = appliedPriority;
            sched_setscheduler (0, policy, &parameters);
        }

        if (!helpersHeld.load (std::memory_order_relaxed))
            takePart (generationOf (state.load (std::memory_order_acquire)), lane);
    }
}
