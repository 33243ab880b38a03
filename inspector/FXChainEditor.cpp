/*
 * Stacks a title and a column of buttons from top to bottom, with fixed heights as long as there
 * is room.
 */
#include "inspector/FXChainEditor.h"

#include "app/KivrenLookAndFeel.h"

FXChainEditor::FXChainEditor()
{
    title.setFont (juce::Font (14.0f, juce::Font::bold));
    addAndMakeVisible (title);

    for (auto* button : buttons)
        addAndMakeVisible (*button);
}

void FXChainEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (KivrenLookAndFeel::fieldBackground)); }

void FXChainEditor::resized()
{
    // Every step takes what is left, so a short panel squeezes the lower rows to nothing.
    auto area = getLocalBounds().reduced (8);
    title.setBounds (area.removeFromTop (juce::jmin (24, area.getHeight())));
    area.removeFromTop (juce::jmin (8, area.getHeight()));

    // At a height of 60, 44 remain inside the margin: title 24, gap 8, first button 12, nothing
    // for the others.
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (i > 0)
            area.removeFromTop (juce::jmin (4, area.getHeight()));

        buttons[i]->setBounds (area.removeFromTop (juce::jmin (28, area.getHeight())));
    }
}
