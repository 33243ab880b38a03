#include "audio/engine/RenderWorkers.h"

#include "audio/engine/UsableCpus.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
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
constexpr int spinsBeforeSleeping = 2000;

// A deal's word: the run's number, then the front and the back of its items.
constexpr int itemBits = 20;
constexpr uint64_t itemMask = (1u << itemBits) - 1;

uint64_t dealOf (uint32_t generation, uint32_t front, uint32_t back) noexcept
{
    return ((uint64_t) generation << (2 * itemBits)) | ((uint64_t) front << itemBits) | back;
}
uint32_t generationOf (uint64_t deal) noexcept { return (uint32_t) (deal >> (2 * itemBits)); }
uint32_t frontOf (uint64_t deal) noexcept { return (uint32_t) ((deal >> itemBits) & itemMask); }
uint32_t backOf (uint64_t deal) noexcept { return (uint32_t) (deal & itemMask); }

// Takes the front item of a deal (the owner's way) or its back item (a
// helping hand's way, leaving the owner its neighbours); false once the
// deal is empty or belongs to another run.
bool claim (std::atomic<uint64_t>& word, uint32_t runNumber, bool fromFront, int& item) noexcept
{
    auto current = word.load (std::memory_order_acquire);

    for (;;)
    {
        const uint32_t front = frontOf (current), back = backOf (current);

        if (generationOf (current) != runNumber || front >= back)
            return false;

        const auto next = fromFront ? dealOf (runNumber, front + 1, back) : dealOf (runNumber, front, back - 1);

        if (word.compare_exchange_weak (current, next, std::memory_order_acquire, std::memory_order_acquire))
        {
            item = (int) (fromFront ? front : back - 1);
            return true;
        }
    }
}

template <typename Word>
int* futexWord (std::atomic<Word>& word) noexcept
{
    static_assert (sizeof (std::atomic<Word>) == sizeof (int) && std::atomic<Word>::is_always_lock_free);
    return reinterpret_cast<int*> (&word);
}

// Seconds on a steady clock (read without a system call or a lock).
double now() noexcept { return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

void spinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

RenderWorkers::RenderWorkers() = default;

RenderWorkers::~RenderWorkers() { stop(); }

int RenderWorkers::defaultCount() { return std::clamp (UsableCpus::ofThisThread() - 1, 0, maximumHelpers); }

void RenderWorkers::start (int count)
{
    stop();
    quitting.store (false);
    callerSchedulingKnown = false;
    callerPolicy.store (-1);
    count = std::clamp (count, 0, maximumHelpers);
    deals = std::make_unique<Deal[]> ((size_t) count + 1);
    threads.reserve ((size_t) count);

    // A helper counts wake-ups from now, not from when the system first runs
    // it, so that a run handed out meanwhile is not missed.
    const auto startWord = wakeWord.load (std::memory_order_acquire);

    for (int lane = 1; lane <= count; ++lane)
        threads.emplace_back ([this, lane, startWord] { workerLoop (lane, startWord); });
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

void RenderWorkers::run (int count, Task taskToRun, void* taskContext, bool share) noexcept
{
    lastRunWork = 0.0;

    // More items than a deal can count go in several runs.
    for (int first = 0; first < count; first += (int) maximumItems)
    {
        const int length = std::min (count - first, (int) maximumItems);

        if (first == 0)
        {
            runItems (length, taskToRun, taskContext, share);
            continue;
        }

        // Rare enough to do alone.
        const auto started = now();

        for (int item = first; item < first + length; ++item)
            taskToRun (taskContext, item, 0);

        lastRunWork += now() - started;
    }
}

void RenderWorkers::runItems (int count, Task taskToRun, void* taskContext, bool share) noexcept
{
    if (count <= 0)
        return;

    // Nobody to share with, or nothing to share.
    if (threads.empty() || count == 1 || !share)
    {
        const auto started = now();

        for (int item = 0; item < count; ++item)
            taskToRun (taskContext, item, 0);

        lastRunWork += now() - started;
        return;
    }

    if (!callerSchedulingKnown)
        adoptCallersScheduling();

    // The run's description first, then its number, which makes it visible.
    generation = (generation + 1) & generationMask;
    const int lanes = std::min (getNumLanes(), count);

    for (int lane = 0; lane < getNumLanes(); ++lane)
    {
        const auto front = lane < lanes ? (uint32_t) ((int64_t) count * lane / lanes) : 0u;
        const auto back = lane < lanes ? (uint32_t) ((int64_t) count * (lane + 1) / lanes) : 0u;
        deals[(size_t) lane].word.store (dealOf (generation, front, back), std::memory_order_relaxed);
        deals[(size_t) lane].work = 0.0;
    }

    task.store (taskToRun, std::memory_order_relaxed);
    context.store (taskContext, std::memory_order_relaxed);
    finished.store (0, std::memory_order_relaxed);
    runCount = count;
    runGeneration.store (generation, std::memory_order_release);

    if (!helpersHeld.load (std::memory_order_relaxed))
        wakeHelpers (lanes - 1);

    takePart (generation, 0);

    // Every item is claimed; wait for those a helper is still running: a
    // short spin, then asleep until the last one ends (a helper the system
    // has pushed aside mid-item may take a while, and the processor it
    // waits for may be this one).
    for (int spins = 0;; ++spins)
    {
        const int done = finished.load (std::memory_order_seq_cst);

        if (done >= count)
            break;

        if (spins < spinsBeforeSleeping)
        {
            spinPause();
            continue;
        }

        callerAsleep.store (true, std::memory_order_seq_cst);

        if (finished.load (std::memory_order_seq_cst) == done)
        {
            const timespec patience{ 0, 1000000 }; // looks again after a millisecond at most
            syscall (SYS_futex, futexWord (finished), FUTEX_WAIT_PRIVATE, done, &patience, nullptr, 0);
        }

        callerAsleep.store (false, std::memory_order_relaxed);
    }

    // Each lane wrote its time before counting its items as finished.
    for (int lane = 0; lane < getNumLanes(); ++lane)
        lastRunWork += deals[(size_t) lane].work;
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
    const int lanes = getNumLanes();
    int item = 0;

    while (claim (deals[(size_t) lane].word, runNumber, true, item))
        runItem (item, lane);

    for (int step = 1; step < lanes; ++step)
        while (claim (deals[(size_t) ((lane + step) % lanes)].word, runNumber, false, item))
            runItem (item, lane);
}

void RenderWorkers::runItem (int item, int lane) noexcept
{
    // The claim read the run's number after it was published, so the
    // description written before it is this run's.
    const auto started = now();
    task.load (std::memory_order_relaxed) (context.load (std::memory_order_relaxed), item, lane);
    deals[(size_t) lane].work += now() - started;

    // The last item of a run wakes the caller if it fell asleep waiting
    // (the count is read first: once the last item counts, the caller may
    // hand out the next run).
    const int total = runCount;

    if (finished.fetch_add (1, std::memory_order_seq_cst) + 1 == total && lane != 0
        && callerAsleep.load (std::memory_order_seq_cst))
        syscall (SYS_futex, futexWord (finished), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

//==============================================================================
// The helpers.

void RenderWorkers::workerLoop (int lane, uint32_t seen) noexcept
{
    pthread_setname_np (pthread_self(), "Oskra render");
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
            takePart (runGeneration.load (std::memory_order_acquire), lane);
    }
}
