#pragma once

#include "audio/engine/LockHolderPriority.h"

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
// A thread holding the lock runs at the audio thread's priority meanwhile
// (see LockHolderPriority), so that a busy machine cannot preempt it halfway
// and silence a block.
//
// Threads: enter and noteChange on any thread but the audio thread, which
// only tries the lock, reads the count while holding it, and lends its
// priority (learnAudioPriority).
class EngineLock
{
public:
    using ScopedLockType = juce::GenericScopedLock<EngineLock>;
    using ScopedTryLockType = juce::GenericScopedTryLock<EngineLock>;

    void enter() const noexcept
    {
        holderPriority.raise();
        section.enter();
        changes.fetch_add (1, std::memory_order_relaxed);
    }

    bool tryEnter() const noexcept { return section.tryEnter(); }

    void exit() const noexcept
    {
        section.exit();
        holderPriority.restore();
    }

    // Audio thread, once per device start: its priority becomes the holders'.
    void learnAudioPriority() noexcept
    {
        if (!holderPriority.isLearnt())
            holderPriority.learnFromThisThread();
    }

    // As the device starts or stops.
    void forgetAudioPriority() noexcept { holderPriority.forget(); }

    // After a value was handed to the audio thread without the lock.
    void noteChange() noexcept { changes.fetch_add (1, std::memory_order_release); }

    // The changes so far.
    uint32_t getChanges() const noexcept { return changes.load (std::memory_order_acquire); }

private:
    juce::CriticalSection section;
    LockHolderPriority holderPriority;
    mutable std::atomic<uint32_t> changes{ 0 };
};
