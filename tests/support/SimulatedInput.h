#pragma once

#include "support/MessageLoop.h"
#include <juce_gui_basics/juce_gui_basics.h>

// Clicks the button as the user would, then lets the message loop deliver
// what the click set off.
inline void click (juce::Button& button)
{
    button.triggerClick();
    deliverPendingMessages();
}

// A left-button mouse event at the position (in the component's own
// coordinates), for calling the component's mouse handlers directly.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), position,
                             juce::Time::getCurrentTime(), 1, false);
}
