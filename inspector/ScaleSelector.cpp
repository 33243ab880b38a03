/*
 * Shows the built-in scales and the twelve root notes in two combo boxes. Item ids carry the
 * choice: a scale's id is its array index plus one and a root's id counts up from C, because JUCE
 * reserves id 0 for "nothing selected". A change in either box reaches the listeners as one common
 * callback, and they then ask the getters for the values.
 */
#include "inspector/ScaleSelector.h"

#include "app/KivrenLookAndFeel.h"

ScaleSelector::ScaleSelector()
    : scales (getBuiltInScales())
{
    for (int i = 0; i < scales.size(); ++i)
        scaleBox.addItem (scales.getReference (i).name, i + 1);

    int id = 1;
    for (const auto* note : { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" })
        rootBox.addItem (note, id++);

    // The notification is asynchronous, so it arrives after this object has been added as a
    // listener below and the first selection is reported too.
    scaleBox.setSelectedId (1, juce::sendNotificationAsync);
    rootBox.setSelectedId (1, juce::sendNotificationAsync);
    scaleBox.addListener (this);
    rootBox.addListener (this);

    for (auto* c : std::initializer_list<juce::Component*>{ &scaleLabel, &scaleBox, &rootLabel, &rootBox })
        addAndMakeVisible (c);
}

ScaleSelector::~ScaleSelector()
{
    scaleBox.removeListener (this);
    rootBox.removeListener (this);
}

ScaleDefinition ScaleSelector::getSelectedScale() const
{
    // With nothing selected the id is 0, the index becomes -1, and the range check falls through
    // to the default scale.
    const auto index = scaleBox.getSelectedId() - 1;
    return juce::isPositiveAndBelow (index, scales.size()) ? scales[index] : getDefaultScale();
}

int ScaleSelector::getRootMidiNote() const { return rootBox.getSelectedId() + 59; }

void ScaleSelector::comboBoxChanged (juce::ComboBox*)
{
    listeners.call ([] (Listener& l) { l.scaleSelectionChanged(); });
}

void ScaleSelector::paint (juce::Graphics& g) { g.fillAll (juce::Colour (KivrenLookAndFeel::fieldBackground)); }

void ScaleSelector::resized()
{
    // Rows are cut from the top of what is left. At a height of 50, 42 remain inside the margin:
    // 28 for the scale, 4 for the gap and 10 for the root.
    auto area = getLocalBounds().reduced (4);

    auto placeRow = [&area] (juce::Label& label, juce::ComboBox& box)
    {
        auto row = area.removeFromTop (juce::jmin (28, area.getHeight()));
        label.setBounds (row.removeFromLeft (juce::jmin (45, row.getWidth())));
        box.setBounds (row);
    };

    placeRow (scaleLabel, scaleBox);
    area.removeFromTop (juce::jmin (4, area.getHeight()));
    placeRow (rootLabel, rootBox);
}
