#include "app/SliderValueBox.h"

SliderValueBox::SliderValueBox (juce::Slider& owner)
    : juce::Label ({}, {})
    , slider (owner)
{
}

bool SliderValueBox::holdsNumber (const juce::Slider& slider, const juce::String& text)
{
    if (slider.valueFromTextFunction != nullptr)
        return true;

    // The same trimming the slider does before it reads the number.
    auto t = text.trimStart();
    const auto suffix = slider.getTextValueSuffix();
    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());
    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();
    return t.initialSectionContainingOnly ("0123456789.,-").containsAnyOf ("0123456789");
}

std::unique_ptr<juce::AccessibilityHandler> SliderValueBox::createAccessibilityHandler()
{
    // The slider speaks for its value.
    return createIgnoredAccessibilityHandler (*this);
}

void SliderValueBox::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    if (holdsNumber (slider, textEditor.getText()))
        juce::Label::textEditorReturnKeyPressed (textEditor);
    else
        textEditorEscapeKeyPressed (textEditor);
}

void SliderValueBox::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    if (textEditor != nullptr && !holdsNumber (slider, textEditor->getText()))
        textEditor->setText (getText(), false);
    juce::Label::editorAboutToBeHidden (textEditor);
}
