/*
 * Finds, reads and drives windows over one Xlib connection, opened in the constructor and closed
 * in the destructor. The id that a search by title gives is what the calls for area, focus and
 * closing take. Pixels come from the root window, so a window lying over another is read in its
 * place. Faked input names no window: the pointer has to be moved before a press, and the right
 * window focused before typing. Callers check isUsable() first, as the other calls hand the
 * connection to Xlib without a test.
 */
#include "ScreenProbe.h"

// Xlib's macros (None, Bool, Status...) clash with JUCE's names, so they
// come after every JUCE header and this file is built on its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* xDisplay (void* display) { return static_cast<Display*> (display); }

// Windows open and close while the probe looks at them; a request about one
// that has just gone is answered with an error, which only means "not there".
int ignoreErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

ScreenProbe::ScreenProbe()
    : display (XOpenDisplay (nullptr))
{
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the program on the first request about a vanished window.
    XSetErrorHandler (ignoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    // Without a display the query is skipped and canType stays false.
    canType = display != nullptr && XTestQueryExtension (xDisplay (display), &event, &error, &major, &minor);
}

ScreenProbe::~ScreenProbe()
{
    if (display != nullptr)
        XCloseDisplay (xDisplay (display));
}

ScreenProbe::WindowId ScreenProbe::findWindow (const juce::String& title)
{
    auto* d = xDisplay (display);
    const auto list = XInternAtom (d, "_NET_CLIENT_LIST", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;

    if (XGetWindowProperty (d, DefaultRootWindow (d), list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        // Xlib hands back 32-bit properties as an array of longs, even where a long has 64 bits,
        // so the data can be read as Window values. The first match in the list wins.
        const auto* windows = reinterpret_cast<const Window*> (data);
        for (unsigned long i = 0; i < count && found == 0; ++i)
            if (titleOf (windows[i]) == title)
                found = windows[i];
        XFree (data);
    }

    return found;
}

// Each try overwrites `window`, so it is 0 after a timeout. With a timeout of 0 there is no try at
// all and it keeps its old value.
bool ScreenProbe::waitForWindow (const juce::String& title, int timeoutMs, WindowId& window)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        if ((window = findWindow (title)) != 0)
            return true;
        juce::Thread::sleep (20);
    }
    return false;
}

juce::Rectangle<int> ScreenProbe::screenArea (WindowId window)
{
    auto* d = xDisplay (display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (d, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be the window manager's
    // frame, so the window's own corner is translated to root coordinates instead.
    XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void ScreenProbe::readPixels (juce::Rectangle<int> area, const std::function<void (int, int, int, int, int)>& visit)
{
    auto* d = xDisplay (display);
    // Only what lies on the screen can be read.
    area = area.getIntersection ({ 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) });
    if (area.isEmpty())
        return;

    auto* image = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Red, green and blue are taken from the low 24 bits: 0xff8000 gives 255, 128, 0.
            const auto pixel = XGetPixel (image, x, y);
            // Positions are those of the screen after clipping: an area starting at x = -10 is
            // visited from x = 0.
            visit (area.getX() + x, area.getY() + y, (int) ((pixel >> 16) & 0xff), (int) ((pixel >> 8) & 0xff),
                   (int) (pixel & 0xff));
        }

    XDestroyImage (image);
}

void ScreenProbe::moveTo (juce::Point<int> p)
{
    auto* d = xDisplay (display);
    // Screen -1 means the one the pointer is on. Xlib buffers requests, so the flush is what sends
    // the event without waiting for a later call.
    XTestFakeMotionEvent (d, -1, p.x, p.y, CurrentTime);
    XFlush (d);
}

void ScreenProbe::pressButton (bool down)
{
    auto* d = xDisplay (display);
    // The button stays down until a call with false, so moves in between make a drag.
    XTestFakeButtonEvent (d, 1, down ? True : False, CurrentTime);
    XFlush (d);
}

void ScreenProbe::typeWithControl (char letter)
{
    auto* d = xDisplay (display);
    const auto control = XKeysymToKeycode (d, XK_Control_L);
    // Latin letters have their character code as keysym, so the cast is enough. Ctrl goes down
    // before the letter and up after it, or the program would see a plain letter.
    const auto code = XKeysymToKeycode (d, (KeySym) letter);
    XTestFakeKeyEvent (d, control, True, CurrentTime);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    XTestFakeKeyEvent (d, control, False, CurrentTime);
    XFlush (d);
}

void ScreenProbe::typeEscape()
{
    auto* d = xDisplay (display);
    const auto code = XKeysymToKeycode (d, XK_Escape);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    XFlush (d);
}

void ScreenProbe::focus (WindowId window)
{
    auto* d = xDisplay (display);
    XRaiseWindow (d, window);
    XSetInputFocus (d, window, RevertToParent, CurrentTime);
    XFlush (d);
}

void ScreenProbe::close (WindowId window)
{
    auto* d = xDisplay (display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;
    // The request goes to the root window with the two masks a window manager listens with.
    // Nothing is closed here, so the window may still be there on return.
    XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (d);
}

juce::String ScreenProbe::titleOf (WindowId window)
{
    auto* d = xDisplay (display);
    juce::String title;

    // JUCE names its windows in WM_NAME (as UTF-8 text); other programs may use _NET_WM_NAME.
    for (const auto* name : { "WM_NAME", "_NET_WM_NAME" })
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;

        // The length counts 32-bit units, so up to 4096 bytes of title are read. A window that has
        // gone fails both reads and yields an empty title.
        if (XGetWindowProperty (d, window, XInternAtom (d, name, False), 0, 1024, False, AnyPropertyType, &type, &format, &count,
                                &after, &data)
                == Success
            && data != nullptr)
        {
            title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
            XFree (data);
        }

        if (title.isNotEmpty())
            break;
    }

    return title;
}
