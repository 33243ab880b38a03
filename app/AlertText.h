#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes a message fit a message box. The box breaks lines only at spaces and
// grows no wider than part of the screen, so a long path or a long name in a
// script written without spaces would run out of it. The message is wrapped
// here to a width every box holds: at spaces, and inside a word that is too
// long (after a "/" or "_" where one is near). A message of very many lines is
// shortened so that its box stays on the screen.
class AlertText
{
public:
    // Narrow enough that the box, whose text area is at least this wide for
    // such a message on any screen of 640 pixels or more, holds every line.
    static constexpr float lineWidth = 400.0f;
    static constexpr int maxLines = 20;

    static juce::String fit (const juce::String& message, const juce::Font& font, float maxWidth = lineWidth,
                             int maxLineCount = maxLines);

private:
    AlertText() = delete;
};
