#pragma once

#include <juce_core/juce_core.h>

// Finds and closes the real program's windows on the test display (the test
// script provides an X server and a window manager); ApplicationProcess starts it.
namespace DesktopSession
{
// How long the real program may take to show its first window, to quit, and
// to answer one step a test takes: far longer than on a loaded machine, as
// only a fault waits them out.
constexpr int startTimeoutMs = 30000;
constexpr int exitTimeoutMs = 30000;
constexpr int stepTimeoutMs = 30000;

// The main window's titles with a new session, before and after an edit.
inline const juce::String untitledTitle = "Untitled - Oskra";
inline const juce::String untitledEditedTitle = "Untitled * - Oskra";

juce::File applicationExecutable();

// Runs a command and returns what it printed; an empty string when it failed to
// start. A command still running after the timeout is stopped (a capture that
// waits for a click would otherwise hold the test to its end).
juce::String runAndRead (const juce::StringArray& command, int timeoutMs = 10000);

// The window numbers among the lines xdotool printed: a window that closes
// while it searches adds X error reports to them.
juce::StringArray windowNumbers (const juce::String& printed);

// Waits until a top-level window with exactly this title exists.
bool waitForWindow (const juce::String& title, int timeoutMs);
int countWindows (const juce::String& title);

// Asks the window manager to close the window, as its close button does. Keys
// would go wherever the focus is, and other tests share the display.
bool closeWindow (const juce::String& title);
} // namespace DesktopSession
