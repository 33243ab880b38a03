#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The text box of a slider. What the user types is read whole, as one number,
// with the slider's own unit allowed at its end: a number beyond the slider's
// range is clamped to it, while text that is not one finite number ("abc",
// "5e-1x", "0x10", "1e999", "nan", nothing at all) leaves the box showing the
// slider's value and the slider unchanged. A slider would otherwise read the
// leading digits of any text ("5e-1x" as 5, "1e3" as 1).
class SliderValueBox final : public juce::Label
{
public:
    explicit SliderValueBox (juce::Slider& owner);

    // The number the text holds for the slider, clamped to its range; nothing
    // when the text is not one finite number. A slider with a reading of its
    // own reads the text without its unit, and its reading decides.
    static std::optional<double> readNumber (const juce::Slider& slider, const juce::String& text);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    // Return, a click elsewhere and a lost focus end an edit here.
    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;
    // The box closed from outside while open (a wheel turn over its slider).
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

private:
    // Puts the number the editor holds in a form the slider reads exactly;
    // false when it holds none.
    bool handOver (juce::TextEditor& textEditor);

    juce::Slider& slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderValueBox)
};
