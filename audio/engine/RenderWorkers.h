#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// Threads that help the audio thread render the objects of a block, started
// when the device starts and stopped when it stops (never per block).
//
// The audio thread hands out a block's work as numbered items and takes part
// itself. The items are dealt out in one run of neighbours per thread (the
// same run block after block, so each object stays in the caches of the
// processor that rendered it last); a thread takes items from the front of
// its own run, and when that is empty takes the others' items from their
// backs, each claim an atomic step on that run's counters. The caller
// thus does any item no helper has claimed, and then waits only for the
// items that a helper has already begun: a helper that the system has not
// scheduled yet, or at all, never holds the block up. Handing out work and
// waiting take no lock and allocate nothing; idle helpers sleep in the
// kernel and are woken with one system call per block.
//
// Helpers take on the scheduling class and priority of the thread that hands
// out the work (a real-time audio thread gets real-time helpers), so that
// ordinary programs do not push them aside in the middle of an item.
//
// Threads: start and stop on one thread while no run is in progress (the
// engine calls them under its lock, which every block holds); run on one
// thread at a time.
class RenderWorkers
{
public:
    // One item of a run: its number and the lane it runs in, 0 for the
    // calling thread and 1 to getNumWorkers() for the helpers (a lane has
    // scratch space of its own, used by one thread at a time).
    using Task = void (*) (void* context, int item, int lane) noexcept;

    RenderWorkers();
    ~RenderWorkers();

    // The helpers to start from the calling thread: one less than the CPUs
    // it may use (its affinity, within the process's CPU quota), at most 15.
    static int defaultCount();

    // Starts that many helpers (0 for none), stopping any running first.
    void start (int count);
    void stop();

    int getNumWorkers() const noexcept { return (int) threads.size(); }
    int getNumLanes() const noexcept { return getNumWorkers() + 1; }

    // Runs task for every item from 0 to count - 1 on the calling thread and
    // (when share is true) the helpers, and returns once all have finished.
    // A small count wakes no more helpers than it can use.
    void run (int count, Task task, void* context, bool share = true) noexcept;

    // Caller: the time the items of the last run took, added up over the
    // threads that ran them (their work, without the waiting).
    double getLastRunWork() const noexcept { return lastRunWork; }

    // For tests: helpers stay asleep as if the system never ran them, so the
    // caller does every item alone.
    void holdHelpersForTesting (bool hold) noexcept { helpersHeld.store (hold); }

private:
    // The items of one thread's run not yet claimed, [front, back), with the
    // number of the run they belong to, so that a claim meant for a finished
    // run fails. One word, so a claim is one compare-and-swap.
    struct alignas (64) Deal
    {
        std::atomic<uint64_t> word{ 0 };
        double work = 0.0; // seconds of items run by this lane in the run; its own
    };

    static constexpr int itemBits = 20;
    static constexpr uint32_t maximumItems = (1u << itemBits) - 1;
    static constexpr uint32_t generationMask = (1u << (64 - 2 * itemBits)) - 1;

    void runItems (int count, Task task, void* context, bool share) noexcept;
    // `seen` is the wake word when the helper was started.
    void workerLoop (int lane, uint32_t seen) noexcept;
    // Claims and runs items of the run numbered runNumber until none is left
    // (or that run is over): its own deal's first, then the others'.
    void takePart (uint32_t runNumber, int lane) noexcept;
    void runItem (int item, int lane) noexcept;
    void adoptCallersScheduling() noexcept;
    void wakeHelpers (int count) noexcept;

    std::vector<std::thread> threads;
    std::unique_ptr<Deal[]> deals; // one per lane

    // The run in progress; its description is written before its number.
    std::atomic<uint32_t> runGeneration{ 0 };
    std::atomic<Task> task{ nullptr };
    std::atomic<void*> context{ nullptr };
    std::atomic<int> finished{ 0 };
    int runCount = 0; // items in the run; written before its number
    std::atomic<bool> callerAsleep{ false };
    uint32_t generation = 0; // the caller's
    double lastRunWork = 0.0;

    // What sleeping helpers wait on: it changes whenever they are woken.
    std::atomic<uint32_t> wakeWord{ 0 };
    std::atomic<bool> quitting{ false };
    std::atomic<bool> helpersHeld{ false };

    // The caller's scheduling, published on its first run after a start.
    std::atomic<int> callerPolicy{ -1 };
    std::atomic<int> callerPriority{ 0 };
    bool callerSchedulingKnown = false;

    RenderWorkers (const RenderWorkers&) = delete;
    RenderWorkers& operator= (const RenderWorkers&) = delete;
};
