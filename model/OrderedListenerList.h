#pragma once

#include <juce_core/juce_core.h>

// A list of listeners that are called in the order in which they were added.
// A listener may remove itself or others while being called: a removed
// listener is not called afterwards, and one added during a call waits for
// the next call. Message thread only.
template <class ListenerClass>
class OrderedListenerList
{
public:
    void add (ListenerClass* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void remove (ListenerClass* listener) { listeners.removeFirstMatchingValue (listener); }

    void clear() { listeners.clear(); }

    bool contains (ListenerClass* listener) const { return listeners.contains (listener); }

    int size() const { return listeners.size(); }

    template <typename Callback>
    void call (Callback&& callback)
    {
        const auto toCall = listeners;

        for (auto* listener : toCall)
            if (listeners.contains (listener))
                callback (*listener);
    }

private:
    juce::Array<ListenerClass*> listeners;
};
