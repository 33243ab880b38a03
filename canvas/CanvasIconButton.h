#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One of the canvas's corner zoom buttons (zoom in, zoom out, fit), drawn as
// the icon of its kind; it only draws itself.
class CanvasIconButton : public juce::Button
{
public:
    CanvasIconButton (int kind, const juce::String& name);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    int kind;
};
