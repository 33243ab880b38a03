#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// How the program's own windows (dialogs and alert boxes) come on screen.
namespace ProgramDialog
{
// Opens a modal dialog window the way every dialog of the program opens: it
// owns its content, closes with Escape or its close button, deletes itself
// when closed and returns at once. Its title bar is drawn by the program, with
// the close button only: a desktop's own title bar would also offer to
// minimise and maximise a window of fixed size, which some window managers do
// whatever the window asks.
void launch (const juce::String& title, std::unique_ptr<juce::Component> content, juce::Colour background);

// Paints a window that has just been made visible, before any event of the
// window manager is handled. The framework places a window again when it
// first paints it, at the bounds the component then has; a window manager
// still taking the window in reports a passing position (its frame at the
// screen's corner), which the framework takes over as the component's bounds.
// Painted at once, the window is placed where the program put it.
void paintNow (juce::Component& shownWindow);
} // namespace ProgramDialog
