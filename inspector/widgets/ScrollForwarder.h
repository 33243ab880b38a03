#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hands wheel turns over any control of a scrolling panel to the panel's
// viewport, so the panel scrolls wherever the mouse is. Add it as a mouse
// listener of the viewed content that also hears its nested children.
class ScrollForwarder : public juce::MouseListener
{
public:
    explicit ScrollForwarder (juce::Viewport* viewportToScroll);

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    juce::Viewport* viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollForwarder)
};
