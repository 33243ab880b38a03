#pragma once

#include "inspector/sections/SectionComponent.h"

// POSITION: where the object is, or the selected point of a path ("POINT 2
// POSITION"). Over several objects, a drag moves them all by the same amount.
class PositionSection : public SectionComponent
{
public:
    PositionSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneObject() || shown.isGroup(); }
    // A path shows its selected point, and no section when none is selected.
    void load (const juce::ValueTree& object) override;
    void loadPathPoint (const juce::ValueTree& path, int pointIndex);
    void loadGroup (const std::vector<juce::ValueTree>& objects) override;
    bool isShowingPathPoint() const { return pathPoint.isValid(); }
    // Shows the object's own position again.
    void forgetPathPoint();

    RightClickableSlider xSlider, ySlider, zSlider;

private:
    void placeControls (int& y, int width) override;
    void setTitle (const juce::String& title);

    juce::ValueTree pathPoint;
};
