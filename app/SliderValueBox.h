#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text box of a slider. When the user leaves it with text that holds no
// number ("abc", "nan", nothing at all), the box shows the slider's value
// again and the slider changes nothing; a slider would otherwise read such
// text as 0. A number still goes to the slider, which keeps it in its range.
class SliderValueBox final : public juce::Label
{
public:
    explicit SliderValueBox (juce::Slider& owner);

    // Whether the slider can read a number from the text: after its suffix
    // and a leading "+", the text must start with digits (with a sign or a
    // point). A slider with a reading of its own decides alone.
    static bool holdsNumber (const juce::Slider& slider, const juce::String& text);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    // Return, a click elsewhere and a lost focus end an edit here.
    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;
    // The box closed from outside while open (a wheel turn over its slider).
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

private:
    juce::Slider& slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderValueBox)
};
