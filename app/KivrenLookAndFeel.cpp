#include "app/KivrenLookAndFeel.h"

namespace
{
// The interface palette.
const juce::Colour windowBackground{ 0xff2a2a2a };
const juce::Colour fieldBackground{ 0xff333333 };
const juce::Colour outline{ 0xff4a4a4a };
const juce::Colour secondaryText{ 0xff888888 };
const juce::Colour text{ 0xffeeeeee };
const juce::Colour blueAccent{ 0xff5599dd };
const juce::Colour orangeAccent{ 0xffdd8844 };
} // namespace

KivrenLookAndFeel::KivrenLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, windowBackground);
    setColour (juce::Label::textColourId, text);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonColourId, outline);
    setColour (juce::TextButton::buttonOnColourId, blueAccent);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, orangeAccent);
    setColour (juce::Slider::thumbColourId, orangeAccent);
    setColour (juce::Slider::rotarySliderFillColourId, blueAccent);
    setColour (juce::Slider::rotarySliderOutlineColourId, outline);
    setColour (juce::Slider::trackColourId, blueAccent);
    setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    setColour (juce::ComboBox::backgroundColourId, fieldBackground);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, outline);
    setColour (juce::ComboBox::arrowColourId, secondaryText);
    setColour (juce::PopupMenu::backgroundColourId, fieldBackground);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, blueAccent);
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::TextEditor::backgroundColourId, fieldBackground);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, outline);
    setColour (juce::TextEditor::focusedOutlineColourId, blueAccent);
    setColour (juce::ScrollBar::thumbColourId, outline);
    setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::backgroundColourId, windowBackground);
    setColour (juce::ListBox::textColourId, text);
}
