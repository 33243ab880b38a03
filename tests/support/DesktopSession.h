#pragma once

#include <juce_core/juce_core.h>

// Drives the real program on the test display (the test script provides an X
// server and a window manager): starts it, finds its windows, closes them.
namespace DesktopSession
{
juce::File applicationExecutable();

// Runs a command and returns what it printed; an empty string when it failed to start.
juce::String runAndRead (const juce::StringArray& command, int timeoutMs = 10000);

// Waits until a top-level window with exactly this title exists.
bool waitForWindow (const juce::String& title, int timeoutMs);
int countWindows (const juce::String& title);

// Asks the window manager to close the window, as its close button does. Keys
// would go wherever the focus is, and other tests share the display.
bool closeWindow (const juce::String& title);

// Waits for the process to end; returns its exit code, or -1 when it did not end in time.
int waitForExit (juce::ChildProcess& process, int timeoutMs);
} // namespace DesktopSession
