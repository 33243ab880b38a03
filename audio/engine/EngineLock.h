#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// The engine's lock (re-entrant), which also counts the changes the audio
// thread may have to pick up. Every change of the structure the audio thread
// walks is made under the lock, and each time the lock is entered counts as
// one; values handed over without the lock (positions, parameters, path
// points) count once their hand-over is done (noteChange). So a block that
// finds the count as it was in the last block knows that nothing it reads
// has changed since, and a still Space costs next to nothing.
//
// Threads: enter and noteChange on any thread but the audio thread, which
// only tries the lock and reads the count while holding it.
class EngineLock
{
public:
    using ScopedLockType = juce::GenericScopedLock<EngineLock>;
    using ScopedTryLockType = juce::GenericScopedTryLock<EngineLock>;

    void enter() const noexcept
    {
        section.enter();
        changes.fetch_add (1, std::memory_order_relaxed);
    }

    bool tryEnter() const noexcept { return section.tryEnter(); }
    void exit() const noexcept { section.exit(); }

    // After a value was handed to the audio thread without the lock.
    void noteChange() noexcept { changes.fetch_add (1, std::memory_order_release); }

    // The changes so far.
    uint32_t getChanges() const noexcept { return changes.load (std::memory_order_acquire); }

private:
    juce::CriticalSection section;
    mutable std::atomic<uint32_t> changes{ 0 };
};
