#pragma once

#include "model/Composition.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The Space scenes of the composition drawn one below the other as bars as
// long as each Space's duration, on a ruler of seconds, with a playhead the
// user sets by clicking or dragging.
// Kept for arranging Spaces in time; the running program does not create it and nothing reads its playhead.
class SpaceTimeline : public juce::Component
{
public:
    explicit SpaceTimeline (Composition& composition);

    // Any value, negative ones too.
    void setPlayheadTime (double seconds);
    double getPlayheadTime() const noexcept { return playhead; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    static constexpr double pixelsPerSecond = 20.0;
    static constexpr int firstBarY = 14;
    static constexpr int barSpacing = 28;
    static constexpr int barHeight = 24;

private:
    Composition& composition;
    double playhead = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceTimeline)
};
