#pragma once

#include "inspector/sections/SectionComponent.h"

// VISUALIZATION: the object's colour, shown on a swatch that opens a colour
// selector. The colours picked in one opening belong to the step of the click
// that opened it. Over several objects the swatch shows the colour they
// share, or a neutral grey, and a pick colours them all.
class VisualizationSection
    : public SectionComponent
    , public juce::ChangeListener
{
public:
    // The swatch of an object that has no colour of its own.
    static constexpr juce::uint32 defaultObjectColour = 0xff00bfff;
    // The swatch of several objects that differ in colour.
    static constexpr juce::uint32 mixedColour = 0xff808080;

    VisualizationSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneObject() || shown.isGroup(); }
    void load (const juce::ValueTree& object) override;
    void loadGroup (const std::vector<juce::ValueTree>& objects) override;

    // Opens the colour selector over the swatch for what is edited now.
    void launchColourSelector (juce::Colour startColour);
    // A colour picked in the selector.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::TextButton colourSwatch;

private:
    void placeControls (int& y, int width) override;
    static juce::Colour colourOf (const juce::ValueTree& object);
    std::vector<juce::ValueTree> colouredObjects() const;
};
