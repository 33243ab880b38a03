#include "app/KivrenLookAndFeel.h"
#include "inspector/widgets/CollapsibleSectionHeader.h"
#include "inspector/widgets/ParameterLabel.h"
#include "inspector/widgets/RightClickableSlider.h"
#include "inspector/widgets/StepButton.h"
#include "inspector/widgets/TransportIconButton.h"

#include <gtest/gtest.h>

// The shared widgets and the look-and-feel as a user sees them: chosen pixels
// of their drawings and what their clicks do.
namespace
{
juce::Image draw (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

TEST (InspectorWidgets, AHeaderClickFlipsItsSectionAndTellsItsOwner)
{
    CollapsibleSectionHeader header ("SOUND");
    header.setSize (200, 20);
    int toggles = 0;
    header.onToggle = [&]
    {
        ++toggles;
        EXPECT_TRUE (header.collapsed) << "the state has flipped before the owner hears of it";
    };

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent press (mouse, { 50.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier, 1.0f, 0, 0, 0, 0, &header,
                                  &header, juce::Time::getCurrentTime(), { 50.0f, 10.0f }, juce::Time::getCurrentTime(), 1,
                                  false);
    header.mouseDown (press);
    EXPECT_EQ (toggles, 1);

    // Too narrow for its title, it still shows the triangle.
    header.setSize (14, 20);
    const auto image = draw (header);
    EXPECT_EQ (image.getPixelAt (14 - 9, 10).getARGB(), 0xff888888u);
}

// A right-button drag opens menus elsewhere; it must not move the value.
TEST (InspectorWidgets, ARightDragLeavesTheSliderValueAlone)
{
    RightClickableSlider slider;
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    slider.setSize (200, 20);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (float x, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (mouse, { x, 10.0f }, mods, 1.0f, 0, 0, 0, 0, &slider, &slider, juce::Time::getCurrentTime(),
                                 { 100.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    };

    slider.mouseDown (event (100.0f, juce::ModifierKeys::rightButtonModifier));
    slider.mouseDrag (event (190.0f, juce::ModifierKeys::rightButtonModifier));
    slider.mouseUp (event (190.0f, {}));
    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_FALSE (slider.isScrollWheelEnabled());

    // The left button still works.
    slider.mouseDown (event (100.0f, juce::ModifierKeys::leftButtonModifier));
    slider.mouseDrag (event (190.0f, juce::ModifierKeys::leftButtonModifier));
    slider.mouseUp (event (190.0f, {}));
    EXPECT_GT (slider.getValue(), 0.8);
}

TEST (InspectorWidgets, IconAndStepButtonsShowTheirStateInColour)
{
    struct Case
    {
        int kind;
        bool on;
        juce::uint32 centre;
    };
    const Case cases[] = {
        { TransportIconKind::Stop, false, 0xff777777 },
        { TransportIconKind::Record, true, 0xffdd3333 },
        { TransportIconKind::Record, false, 0xff882222 },
        { TransportIconKind::Play, false, 0xff777777 },
    };
    for (const auto& c : cases)
    {
        TransportIconButton button (c.kind);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setSize (40, 40);
        EXPECT_EQ (draw (button).getPixelAt (20, 20).getARGB(), c.centre) << "kind " << c.kind;
    }

    // A loop icon that is on: blue, and brighter under the mouse; its ring passes left of the centre.
    TransportIconButton loop (TransportIconKind::Loop);
    loop.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (loop.getGlyphColour (false).getARGB(), 0xff00aaeeu);
    EXPECT_GT (loop.getGlyphColour (true).getBrightness(), loop.getGlyphColour (false).getBrightness());

    // A step that is off shows only its outline; on, it is filled.
    StepButton step;
    step.setSize (20, 20);
    auto image = draw (step);
    EXPECT_EQ (image.getPixelAt (0, 10).getARGB(), 0xff555555u);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    step.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (draw (step).getPixelAt (10, 10).getARGB(), 0xff00aaeeu);
}

TEST (ProgramLook, TextOnlyButtonsAndModulationHalos)
{
    KivrenLookAndFeel look;

    // A transparent text button: no background at all.
    juce::TextButton arrow ("<");
    arrow.setLookAndFeel (&look);
    arrow.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    arrow.setSize (30, 30);
    EXPECT_EQ (draw (arrow).getPixelAt (2, 2).getAlpha(), 0);
    arrow.setLookAndFeel (nullptr);

    // A slider moved by an LFO of depth -0.5: a blue halo 20 px across at alpha 0.45 on its thumb.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    slider.setSize (200, 40);
    const auto plain = draw (slider);
    slider.getProperties().set (KivrenLookAndFeel::lfoActiveProperty, -0.5);
    const auto haloed = draw (slider);
    slider.setLookAndFeel (nullptr);

    const int cx = 100, cy = 20;
    // Inside the halo but off the thumb and the track; outside the halo nothing changed.
    const auto inHalo = haloed.getPixelAt (cx, cy - 8);
    EXPECT_EQ (plain.getPixelAt (cx, cy - 8).getAlpha(), 0);
    EXPECT_NEAR (inHalo.getFloatAlpha(), 0.45f, 0.03f);
    EXPECT_GT (inHalo.getBlue(), inHalo.getRed());
    EXPECT_EQ (haloed.getPixelAt (cx, cy - 12).getAlpha(), 0);
}
// The inspector's label column is 70 px wide, the effect slots' 80 px.
TEST (InspectorWidgets, ALabelTooNarrowForItsBindingShowsTheTagWholeOnASecondLine)
{
    KivrenLookAndFeel look;
    struct Case
    {
        const char* text;
        int width;
        const char* firstLine;
        const char* secondLine;
    };
    const Case cases[] = {
        { "Density:", 70, "Density:", nullptr },
        { "Pan [X]:", 70, "Pan [X]:", nullptr },
        { "Grain Size [X]:", 70, "Grain Size", "[X]:" },
        { "Elevation [Z] CC:127:", 70, "Elevation", "[Z] CC:127:" },
        { "Output Level Trim [Y]:", 80, "Output Level Trim", "[Y]:" },
    };
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.text);
        ParameterLabel label (k.text);
        label.setLookAndFeel (&look);
        label.setSize (k.width, 28);

        const auto lines = label.layOutLines();
        ASSERT_EQ (lines.size(), k.secondLine != nullptr ? 2u : 1u);
        EXPECT_EQ (lines[0].text, k.firstLine);
        if (k.secondLine != nullptr)
        {
            // The tag is never cut: it fits at the squeeze any label may take.
            EXPECT_EQ (lines[1].text, k.secondLine);
            EXPECT_LE (lines[1].font.getStringWidthFloat (lines[1].text) * juce::Font::getDefaultMinimumHorizontalScaleFactor(),
                       lines[1].area.getWidth());
        }

        // Two lines take the label's height: the name starts near its top.
        const auto image = draw (label);
        bool inkNearTop = false;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < k.width; ++x)
                inkNearTop = inkNearTop || image.getPixelAt (x, y).getAlpha() > 0;
        EXPECT_EQ (inkNearTop, k.secondLine != nullptr);
        label.setLookAndFeel (nullptr);
    }
}
} // namespace
