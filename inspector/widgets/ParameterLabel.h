#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The label of a parameter row. A parameter bound to an axis or learned from
// a MIDI controller carries a tag after its name, "Grain Size [X] CC:12:".
// When the whole text does not fit the label's width, the tag goes to a
// second line in full and the name above it is squeezed or shortened: the
// binding stays readable in a narrow label column.
class ParameterLabel : public juce::Label
{
public:
    explicit ParameterLabel (const juce::String& text = {});

    struct Line
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> area;
    };

    // What the label draws: its whole text on one line, or the name and the tag on two.
    std::vector<Line> layOutLines();

    // The name and the tag of a row text: {"Grain Size", "[X] CC:12:"}; the tag
    // is empty for a text without one ("Density:").
    static std::pair<juce::String, juce::String> splitAtTag (const juce::String& text);

    void paint (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLabel)
};
