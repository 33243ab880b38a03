#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

// Runs the message loop until the condition holds: false when it still does
// not after the timeout.
template <typename Condition>
bool runUntil (Condition condition, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

// Delivers the messages posted so far (asynchronous updates, calls), and
// those they post in turn a few levels deep, however slowly the loop runs:
// the queue is first in, first out, so a marker posted last arrives after
// them. A loop run for a fixed time can end after one message when the
// machine is busy. Timers are not waited for: wait for their effect with
// runUntil.
inline bool deliverPendingMessages (int levels = 3)
{
    for (int level = 0; level < levels; ++level)
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
        if (!runUntil ([&] { return delivered->load(); }, 60000))
            return false;
    }
    return true;
}
