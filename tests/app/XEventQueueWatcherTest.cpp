// The test framework first: the X11 headers define names it uses.
#include <gtest/gtest.h>

// The framework's X11 declarations come with its GUI header only when asked
// for, so this file is compiled on its own (see tests/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XEventQueueWatcher.h"
#include "support/InProcessWindows.h"
#include "support/MessageLoop.h"

// An event of the display that was read off the connection while the program
// waited for something else (as a paint's completion check does) is still
// handled, without the pointer having to move: here the desktop's request to
// close a window, which is easy to tell apart from anything else the window
// may receive (an area to paint, which a grown dialog waits for, arrives the
// same way).
namespace
{
struct ClosableWindow final : juce::Component
{
    void userTriedToCloseWindow() override { closeRequested = true; }

    bool closeRequested = false;
};

// The desktop hands the window a close request, and the program then waits
// for a reply: the request is read into the library's queue meanwhile, and
// nothing more arrives on the connection.
::testing::AssertionResult queueCloseRequestFor (juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    request.xclient.message_type = x->xInternAtom (display, "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = (long) x->xInternAtom (display, "WM_DELETE_WINDOW", False);
    x->xSendEvent (display, request.xclient.window, False, NoEventMask, &request);
    x->xSync (display, False);

    if (x->xEventsQueued (display, QueuedAlready) == 0)
        return ::testing::AssertionFailure() << "the request was not left in the queue";

    return ::testing::AssertionSuccess();
}

TEST (XEventQueueWatcher, AnEventReadWhileTheProgramWaitedForAReplyStillReachesTheWindow)
{
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";

    XEventQueueWatcher watcher;
    ClosableWindow window;
    window.setBounds (40, 40, 200, 120);
    // Kept off the screen, so that nothing of the window manager's arrives
    // meanwhile to wake the reading by chance.
    window.addToDesktop (juce::ComponentPeer::windowHasCloseButton);

    ASSERT_TRUE (queueCloseRequestFor (window));
    EXPECT_TRUE (runUntil ([&] { return window.closeRequested; })) << "the request never reached the window";
}

// The watcher looks on a window's redraws; once that window has gone, the
// program's other windows still get their events.
TEST (XEventQueueWatcher, AnEventStillReachesAWindowAfterTheFirstWindowHasGone)
{
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";

    XEventQueueWatcher watcher;
    auto first = std::make_unique<ClosableWindow>();
    first->setBounds (40, 40, 200, 120);
    first->addToDesktop (juce::ComponentPeer::windowHasCloseButton);
    ClosableWindow second;
    second.setBounds (60, 60, 200, 120);
    second.addToDesktop (juce::ComponentPeer::windowHasCloseButton);

    // The first window is in use for a while, then closed.
    ASSERT_TRUE (queueCloseRequestFor (*first));
    ASSERT_TRUE (runUntil ([&] { return first->closeRequested; }));
    first.reset();

    ASSERT_TRUE (queueCloseRequestFor (second));
    EXPECT_TRUE (runUntil ([&] { return second.closeRequested; })) << "the request never reached the remaining window";
}
} // namespace
