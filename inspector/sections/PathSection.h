#pragma once

#include "inspector/sections/SectionComponent.h"

#include <map>

// PATH: the path a sound object follows ("(None)" or one of the Space's
// paths), loop, start and stop buttons for the following, its speed and its
// direction.
class PathSection : public SectionComponent
{
public:
    PathSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneSoundObject(); }
    void load (const juce::ValueTree& object) override;

    juce::ComboBox followBox;
    TransportIconButton pathLoopButton{ TransportIconKind::Loop }, pathPlayButton{ TransportIconKind::Play },
        pathStopButton{ TransportIconKind::Stop };
    RightClickableSlider pathSpeedSlider;
    juce::ComboBox directionBox;

private:
    void placeControls (int& y, int width) override;
    // Lists the paths beside the object, by name or else by uuid.
    void listPaths (const juce::ValueTree& objects);
    void followChosen (juce::ValueTree object, int id);

    std::map<int, juce::String> followedUuids;
};
