#include "app/SliderValueBox.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
// The text without the slider's unit: "500 ms", "500ms" and "500" all leave "500".
juce::String withoutUnit (const juce::Slider& slider, const juce::String& text)
{
    auto t = text.trim();
    const auto unit = slider.getTextValueSuffix().trim();
    if (unit.isNotEmpty() && t.endsWithIgnoreCase (unit))
        t = t.dropLastCharacters (unit.length()).trimEnd();
    return t;
}

// A decimal number in digits, with a sign, a point and an exponent, and
// nothing else: no hexadecimal, no words such as "inf".
std::optional<double> readDecimal (juce::String text)
{
    const auto plus = text.startsWithChar ('+');
    if (plus)
        text = text.substring (1);
    const auto body = !plus && text.startsWithChar ('-') ? text.substring (1) : text;
    if (!(juce::CharacterFunctions::isDigit (body[0]) || body[0] == '.'))
        return {};

    const auto utf8 = text.toStdString();
    const auto* const end = utf8.data() + utf8.size();
    double value = 0.0;
    const auto [stop, error] = std::from_chars (utf8.data(), end, value);
    if (stop != end)
        return {};
    if (error == std::errc::result_out_of_range)
        value = text.getDoubleValue(); // too small reads as 0, too large as infinity
    else if (error != std::errc())
        return {};
    if (!std::isfinite (value))
        return {};
    return value;
}

// The shortest text in plain digits that reads back as exactly this value.
juce::String plainDigits (double value)
{
    char buffer[400];
    const auto [stop, error] = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed);
    if (error != std::errc())
        return juce::String (value);
    return juce::String (buffer, (size_t) (stop - buffer));
}
} // namespace

SliderValueBox::SliderValueBox (juce::Slider& owner)
    : juce::Label ({}, {})
    , slider (owner)
{
}

std::optional<double> SliderValueBox::readNumber (const juce::Slider& slider, const juce::String& text)
{
    if (slider.valueFromTextFunction != nullptr)
        return slider.valueFromTextFunction (withoutUnit (slider, text));

    const auto number = readDecimal (withoutUnit (slider, text));
    if (!number)
        return {};
    return juce::jlimit (slider.getMinimum(), slider.getMaximum(), *number);
}

std::unique_ptr<juce::AccessibilityHandler> SliderValueBox::createAccessibilityHandler()
{
    // The slider speaks for its value.
    return createIgnoredAccessibilityHandler (*this);
}

void SliderValueBox::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    if (handOver (textEditor))
        juce::Label::textEditorReturnKeyPressed (textEditor);
    else
        textEditorEscapeKeyPressed (textEditor);
}

void SliderValueBox::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    if (textEditor != nullptr && !handOver (*textEditor))
        textEditor->setText (getText(), false);
    juce::Label::editorAboutToBeHidden (textEditor);
}

bool SliderValueBox::handOver (juce::TextEditor& textEditor)
{
    if (slider.valueFromTextFunction != nullptr)
        return true;
    // The slider reads only the leading digits of a text, so it is given the
    // number already read, in plain digits.
    const auto number = readNumber (slider, textEditor.getText());
    if (number)
        textEditor.setText (plainDigits (*number), false);
    return number.has_value();
}
