#pragma once

#include <atomic>

// The priority a thread runs at while it holds the engine's lock.
//
// The audio thread only tries the lock, and a block that finds it held falls
// silent. A thread that holds it for a few microseconds is harmless, unless a
// busy machine preempts it in the middle: then the lock stays held for the
// preempting program's whole time slice, and the block is lost. So while a
// thread holds the lock it runs at the audio thread's own real-time priority
// (the lock's priority ceiling): nothing of lower priority preempts it, and
// the audio thread, of equal priority, waits behind it on its own core
// instead of preempting it and finding the lock taken.
//
// Where the audio thread runs without a real-time priority (the process may
// not use one), there is nothing to copy and nothing changes. A thread that
// already runs at that priority or above keeps its own.
//
// Threads: learn on the audio thread (two system calls, no lock, no
// allocation), forget on the thread that starts or stops the device, raise
// and restore on every other thread, nested per thread.
class LockHolderPriority
{
public:
    // Takes the calling thread's policy and priority as the ceiling.
    void learnFromThisThread() noexcept;
    // No ceiling until it is learnt again (a device that stops or restarts
    // may render on another thread).
    void forget() noexcept;
    bool isLearnt() const noexcept { return learnt.load (std::memory_order_acquire); }

    // Around the outermost hold of the calling thread.
    void raise() const noexcept;
    void restore() const noexcept;

private:
    std::atomic<int> policy{ 0 };
    std::atomic<int> priority{ 0 };
    std::atomic<bool> learnt{ false };
};
