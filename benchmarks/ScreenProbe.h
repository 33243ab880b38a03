#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Looks at the test display as a user does and acts on it as a user's mouse
// and keyboard do: finds a top-level window by its title, reads pixels off the
// screen, and moves, presses and types through the XTest extension, so the
// events reach the program through the X server like real input. One
// connection of its own, used from one thread.
class ScreenProbe
{
public:
    using WindowId = unsigned long;

    ScreenProbe();
    ~ScreenProbe();

    bool isUsable() const noexcept { return canType; }

    // The window manager's top-level window with exactly this title (0 when none).
    WindowId findWindow (const juce::String& title);
    bool waitForWindow (const juce::String& title, int timeoutMs, WindowId& window);

    // The window's area on the screen (its inside, without the frame).
    juce::Rectangle<int> screenArea (WindowId window);

    // Calls `visit (x, y, red, green, blue)` for every pixel of a screen area.
    void readPixels (juce::Rectangle<int> area, const std::function<void (int, int, int, int, int)>& visit);

    void moveTo (juce::Point<int> p);
    void pressButton (bool down);
    // Presses and lets go of a letter key with Ctrl held, as a shortcut is typed.
    void typeWithControl (char letter);
    void typeEscape();
    // Gives the window the keyboard focus, as a click on its title would.
    void focus (WindowId window);
    // Asks the window manager to close the window, as its close button does.
    void close (WindowId window);

private:
    juce::String titleOf (WindowId window);

    void* display = nullptr;
    bool canType = false;

    JUCE_DECLARE_NON_COPYABLE (ScreenProbe)
};
