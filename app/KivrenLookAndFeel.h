#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program-wide look-and-feel: a dark colour scheme, rounded buttons,
// text-only buttons for transparent ones, thin arc and bar sliders with the
// modulation halos, plain labels and thumb-only scroll bars. Installed as the
// default at start-up, before any window exists.
class KivrenLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KivrenLookAndFeel();

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    // Every slider's text box refuses text that holds no number.
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // The palette.
    static constexpr juce::uint32 windowBackground = 0xff2a2a2a;
    static constexpr juce::uint32 fieldBackground = 0xff333333;
    static constexpr juce::uint32 outline = 0xff4a4a4a;
    static constexpr juce::uint32 secondaryText = 0xff888888;
    static constexpr juce::uint32 text = 0xffeeeeee;
    static constexpr juce::uint32 blueAccent = 0xff5599dd;
    static constexpr juce::uint32 orangeAccent = 0xffdd8844;

    // Component properties that mark a slider as moved by an LFO or by
    // gravity; their value (the modulation amount) sizes the halo.
    static constexpr const char* lfoActiveProperty = "lfoActive";
    static constexpr const char* gravityActiveProperty = "gravityActive";

    static constexpr float labelFontHeight = 14.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivrenLookAndFeel)
};
