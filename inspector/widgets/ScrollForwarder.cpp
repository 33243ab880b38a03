/*
 * Translates wheel events into the viewport's coordinates before passing them on; with a null
 * viewport they are dropped.
 */
#include "inspector/widgets/ScrollForwarder.h"

ScrollForwarder::ScrollForwarder (juce::Viewport* viewportToScroll)
    : viewport (viewportToScroll)
{
}

void ScrollForwarder::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (viewport != nullptr)
        viewport->mouseWheelMove (event.getEventRelativeTo (viewport), wheel);
}
