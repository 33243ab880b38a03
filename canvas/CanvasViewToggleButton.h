#pragma once

#include "canvas/CanvasCamera.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The canvas's corner button that switches between the front and the
// isometric view; it shows the view it is in and only draws itself.
class CanvasViewToggleButton : public juce::Button
{
public:
    CanvasViewToggleButton();
    void setViewMode (CanvasViewMode mode);
    CanvasViewMode getViewMode() const noexcept { return mode; }
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    CanvasViewMode mode = CanvasViewMode::Front;
};
