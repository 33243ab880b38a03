#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the desktop's events flowing to the program's windows. The framework
// reads the X connection when its socket has data; waiting for a paint to
// complete also reads the socket, and the other events it finds there (the
// window manager's answer to a resize, an area that came into view) stay in
// the library's queue until the next byte arrives. A dialog that grows then
// stays unpainted below its old edge until the pointer moves over it. This
// looks at that queue many times a second and, when events wait there, sends
// the program a message of its own that wakes the framework's reading.
//
// The looks ride on a window's redraw beat (the framework wakes for it
// anyway, many times a second, to paint what was asked for), so an idle
// program is not woken for them. Until a window exists, and whenever the
// window it rode on has gone, a timer looks instead and finds another.
// Message thread only; does nothing where there is no X display.
class XEventQueueWatcher final
    : private juce::Timer
    , private juce::ComponentPeer::VBlankListener
{
public:
    XEventQueueWatcher();
    ~XEventQueueWatcher() override;

    // The timer's pace while no window's redraws carry the looks.
    static constexpr int intervalMs = 30;
    // The timer's pace while they do: it only checks that they still come.
    static constexpr int ridingCheckIntervalMs = 1000;

private:
    void timerCallback() override;
    void onVBlank() override;
    void lookAtQueue();
    void rideOn (juce::ComponentPeer* peer);

    unsigned long wakeAtom = 0;
    juce::ComponentPeer* ridden = nullptr;
    // Redraw beats seen since the timer last looked: none means the window is gone.
    int beatsSinceCheck = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XEventQueueWatcher)
};
