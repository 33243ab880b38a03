#pragma once

#include "model/AutomationPath.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A graphical editor of the keyframes of an automation path: time runs to
// the right over the path's length (10 s for an empty path), a keyframe's x
// value upwards. A click on empty space adds a keyframe, a click near one
// selects it and a drag moves it.
// Kept for editing automation paths by hand; the running program does not create it.
class AutomationEditor : public juce::Component
{
public:
    AutomationEditor() = default;

    // Not owned; null for none.
    void setPath (AutomationPath* pathToEdit);
    void setPlayheadTime (double seconds);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    // The timeline length: the path's end time, or 10 s when it has none.
    double getTimelineLength() const;
    float timeToX (double time) const;
    double xToTime (float x) const;
    float valueToY (float value) const;
    float yToValue (float y) const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void resized() override {}

    static constexpr double defaultLength = 10.0;
    static constexpr float hitDistance = 8.0f;

private:
    AutomationKeyframe keyframeAt (juce::Point<float> position) const;

    AutomationPath* path = nullptr;
    double playhead = 0.0;
    int selectedIndex = -1;

    static constexpr float dotSize = 8.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationEditor)
};
