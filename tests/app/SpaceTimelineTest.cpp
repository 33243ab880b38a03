/*
 * Paints the timeline into an off-screen image and reads single pixels back, which pins its scale,
 * row positions and colours without a window on screen. Each timeline test fills a composition,
 * made without an undo manager, from the default document before the timeline is built on it.
 * Mouse handlers are called directly with made-up events, and a knob's double-click is checked the
 * same way.
 */
#include "app/SpaceTimeline.h"
#include "inspector/widgets/DraggableKnob.h"

#include "model/DefaultNodes.h"
#include "model/TreeKeys.h"
#include "support/SimulatedInput.h"

#include <gtest/gtest.h>

TEST (SpaceTimeline, DrawsEachSpaceAsABarOfItsDurationOnASecondsRuler)
{
    Composition composition (nullptr);
    composition.getTree().copyPropertiesAndChildrenFrom (createDefaultComposition(), nullptr);
    auto second = createDefaultSpace ("Short", juce::Colour (0xff00ff00));
    second.setProperty (TreeKeys::duration, 2.0, nullptr);
    composition.insertSpace (second, -1);

    SpaceTimeline timeline (composition);
    timeline.setSize (700, 80);
    const auto image = timeline.createComponentSnapshot (timeline.getLocalBounds());

    // The default Space (30 s) is 600 pixels long; the second one 40.
    const auto firstBarRow = 14 + 12;
    // At 20 pixels a second, x 590 is 29.5 s, inside the 30 s bar, and x 610 is 30.5 s, just past
    // it.
    EXPECT_NE (image.getPixelAt (590, firstBarRow).getARGB(), 0xff2a2a2au);
    EXPECT_EQ (image.getPixelAt (610, firstBarRow).getARGB(), 0xff2a2a2au);
    const auto secondBarRow = 14 + 28 + 12;
    EXPECT_GT (image.getPixelAt (35, secondBarRow).getGreen(), 0x40);
    EXPECT_EQ (image.getPixelAt (50, secondBarRow).getARGB(), 0xff2a2a2au);

    // A ruler line every 20 pixels, where no bar covers it.
    EXPECT_EQ (image.getPixelAt (640, 70).getARGB(), 0xff888888u);
    // x 640 is 32 times 20 and falls on a line; x 650 lies midway between two lines and shows the
    // background.
    EXPECT_EQ (image.getPixelAt (650, 70).getARGB(), 0xff2a2a2au);
}

TEST (SpaceTimeline, ThePlayheadFollowsClicksAndDragsButADragStopsAtZero)
{
    Composition composition (nullptr);
    composition.getTree().copyPropertiesAndChildrenFrom (createDefaultComposition(), nullptr);
    SpaceTimeline timeline (composition);
    timeline.setSize (400, 60);

    timeline.mouseDown (mouseAt (timeline, { 50.0f, 5.0f }));
    // 50 pixels at 20 a second make 2.5 s.
    EXPECT_DOUBLE_EQ (timeline.getPlayheadTime(), 2.5);
    timeline.mouseDrag (mouseAt (timeline, { -30.0f, 5.0f }));
    EXPECT_DOUBLE_EQ (timeline.getPlayheadTime(), 0.0);
    // A time set by code is not held at zero as a drag is: a negative one is kept.
    timeline.setPlayheadTime (-3.0);
    EXPECT_DOUBLE_EQ (timeline.getPlayheadTime(), -3.0);

    timeline.setPlayheadTime (10.0);
    const auto image = timeline.createComponentSnapshot (timeline.getLocalBounds());
    // 10 s lies at x 200; the row is close to the bottom of the 60 pixel high component.
    EXPECT_EQ (image.getPixelAt (200, 58).getARGB(), 0xffffffffu);
}

TEST (DraggableKnob, DoubleClickReturnsToTheDefaultAndTellsListenersAtOnce)
{
    DraggableKnob knob ("Drive");
    knob.setRange (0.0, 1.0);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);

    int changes = 0;
    knob.onValueChange = [&changes] { ++changes; };
    // Set silently, so that the single change counted below comes from the double-click.
    knob.setValue (0.8, juce::dontSendNotification);
    knob.mouseDoubleClick (mouseAt (knob, { 1.0f, 1.0f }));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
    EXPECT_EQ (changes, 1);
}
