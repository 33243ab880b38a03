#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Threads that help the audio thread render the objects of a block, started
// when the device starts and stopped when it stops (never per block).
//
// The audio thread hands out a block's work as numbered items and takes part
// itself: every thread, the caller included, claims the next item from a
// shared atomic counter until none is left, and the caller then waits only
// for the items that a helper has already begun. So a helper that the system
// has not scheduled yet, or at all, never holds the block up: the caller
// simply does its share. Handing out work and waiting take no lock and
// allocate nothing; idle helpers sleep in the kernel and are woken with one
// system call per block.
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

    // The helpers to start for this machine: one less than its cores, at
    // most 15.
    static int defaultCount();

    // Starts that many helpers (0 for none), stopping any running first.
    void start (int count);
    void stop();

    int getNumWorkers() const noexcept { return (int) threads.size(); }
    int getNumLanes() const noexcept { return getNumWorkers() + 1; }

    // Runs task for every item from 0 to count - 1 on the calling thread and
    // the helpers, and returns once all have finished. A small count wakes no
    // more helpers than it can use.
    void run (int count, Task task, void* context) noexcept;

    // For tests: helpers stay asleep as if the system never ran them, so the
    // caller does every item alone.
    void holdHelpersForTesting (bool hold) noexcept { helpersHeld.store (hold); }

private:
    void workerLoop (int lane) noexcept;
    // Claims and runs the items of the run numbered generation until none is
    // left; false when that run is already over.
    void takePart (uint32_t generation, int lane) noexcept;
    void adoptCallersScheduling() noexcept;
    void wakeHelpers (int count) noexcept;

    std::vector<std::thread> threads;

    // The run in progress: its number in the high half, the next unclaimed
    // item in the low half, so that a claim of a finished run fails.
    std::atomic<uint64_t> state{ 0 };
    std::atomic<int> itemCount{ 0 };
    std::atomic<Task> task{ nullptr };
    std::atomic<void*> context{ nullptr };
    std::atomic<int> finished{ 0 };
    uint32_t generation = 0; // the caller's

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
