// The framework's X11 declarations come with its GUI header only when asked
// for, so this file is compiled on its own (see CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XEventQueueWatcher.h"

XEventQueueWatcher::XEventQueueWatcher() { startTimer (intervalMs); }

XEventQueueWatcher::~XEventQueueWatcher() { rideOn (nullptr); }

void XEventQueueWatcher::rideOn (juce::ComponentPeer* peer)
{
    if (ridden != nullptr && juce::ComponentPeer::isValidPeer (ridden))
        ridden->removeVBlankListener (this);

    ridden = peer;
    beatsSinceCheck = 0;

    if (ridden != nullptr)
        ridden->addVBlankListener (this);
}

void XEventQueueWatcher::timerCallback()
{
    // No beat since the last check: the window ridden on is gone (its
    // address may even have been taken by a new one, so the beat, not the
    // address, tells) or never beat. The timer looks, quickly, until
    // another window's beat is seen.
    const bool beating = beatsSinceCheck > 0;
    beatsSinceCheck = 0;

    if (!beating)
    {
        rideOn (juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer (0) : nullptr);
        lookAtQueue();
    }

    const int interval = beating ? ridingCheckIntervalMs : intervalMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void XEventQueueWatcher::onVBlank()
{
    ++beatsSinceCheck;
    lookAtQueue();
}

void XEventQueueWatcher::lookAtQueue()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x->xEventsQueued (display, QueuedAlready) == 0)
            return;
    }

    // Any window of the program will do: the framework reads the connection
    // when the message arrives, and ignores a client message it does not know.
    if (juce::ComponentPeer::getNumPeers() == 0)
        return;
    const auto target = (::Window) (juce::pointer_sized_uint) juce::ComponentPeer::getPeer (0)->getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (wakeAtom == 0)
        wakeAtom = x->xInternAtom (display, "OSKRA_WAKE", False);

    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = target;
    wake.xclient.message_type = (Atom) wakeAtom;
    wake.xclient.format = 32;
    x->xSendEvent (display, target, False, NoEventMask, &wake);
    x->xFlush (display);
#endif
}
