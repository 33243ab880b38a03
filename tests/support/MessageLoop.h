#pragma once

#include <juce_events/juce_events.h>

// Runs the message loop until the condition holds: false when it still does
// not after the timeout.
template <typename Condition>
bool runUntil (Condition condition, int timeoutMs = 5000)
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
