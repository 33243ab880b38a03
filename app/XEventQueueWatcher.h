#pragma once

#include <juce_events/juce_events.h>

// Keeps the desktop's events flowing to the program's windows. The framework
// reads the X connection when its socket has data; waiting for a paint to
// complete also reads the socket, and the other events it finds there (the
// window manager's answer to a resize, an area that came into view) stay in
// the library's queue until the next byte arrives. A dialog that grows then
// stays unpainted below its old edge until the pointer moves over it. This
// looks at that queue many times a second and, when events wait there, sends
// the program a message of its own that wakes the framework's reading.
// Message thread only; does nothing where there is no X display.
class XEventQueueWatcher final : private juce::Timer
{
public:
    XEventQueueWatcher();
    ~XEventQueueWatcher() override;

    static constexpr int intervalMs = 30;

private:
    void timerCallback() override;

    unsigned long wakeAtom = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XEventQueueWatcher)
};
