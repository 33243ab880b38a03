#pragma once

#include "inspector/sections/SectionComponent.h"

// PATH POINTS: how many points a path has, and buttons that add a point (at
// the middle of the Space, selected) and remove the selected or the last one.
class PathPointsSection : public SectionComponent
{
public:
    PathPointsSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneObject (ObjectType::Path); }
    void load (const juce::ValueTree& path) override;

    juce::Label pointsLabel;
    juce::TextButton addPointButton{ "Add Point" }, removePointButton{ "Remove Point" };

private:
    void placeControls (int& y, int width) override;
    void showCount (int n);
    void addPoint();
    void removePoint();
};
