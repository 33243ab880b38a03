/*
 * Drives three inspector widgets without a window: mouse handlers are called directly with made-up
 * events, and combo boxes are set with synchronous notifications, so results can be read at once.
 * The automation editor changes the path it was pointed at in place, so its tests read the
 * keyframes from that path. Their steps build on each other, because the time span of the editor's
 * width follows the keyframes already added. The scale selector and the effect chain editor are
 * checked through their child controls.
 */
#include "inspector/AutomationEditor.h"
#include "inspector/FXChainEditor.h"
#include "inspector/ScaleSelector.h"
#include "support/SimulatedInput.h"

#include <gtest/gtest.h>

TEST (AutomationEditor, ClicksAddSelectAndDragKeyframes)
{
    AutomationEditor editor;
    editor.setSize (200, 100);

    // Without a path only the background and grid are drawn and the mouse does nothing.
    editor.mouseDown (mouseAt (editor, { 100.0f, 50.0f }));
    EXPECT_EQ (editor.getSelectedIndex(), -1);
    auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (100, 10).getARGB(), 0xff2a2a2au);

    AutomationPath path;
    editor.setPath (&path);

    // An empty path spans 10 s: the middle is 5 s at value 0.5.
    editor.mouseDown (mouseAt (editor, { 100.0f, 50.0f }));
    ASSERT_EQ (path.getNumKeyframes(), 1);
    EXPECT_DOUBLE_EQ (path.getKeyframes()[0].time, 5.0);
    EXPECT_FLOAT_EQ (path.getKeyframes()[0].x, 0.5f);
    EXPECT_FLOAT_EQ (path.getKeyframes()[0].y, 0.5f);
    EXPECT_FLOAT_EQ (path.getKeyframes()[0].z, 0.5f);

    // The path now ends at 5 s, so the right edge is 5 s; add one at 2.5 s near the top.
    editor.mouseDown (mouseAt (editor, { 100.0f, 0.0f }));
    ASSERT_EQ (path.getNumKeyframes(), 2);
    // Keyframes are kept in time order, so the one added second comes first: 2.5 s lies before 5
    // s.
    EXPECT_DOUBLE_EQ (path.getKeyframes()[0].time, 2.5);
    EXPECT_FLOAT_EQ (path.getKeyframes()[0].x, 1.0f);

    // A click within 8 pixels selects instead of adding; a drag moves the keyframe.
    editor.mouseDown (mouseAt (editor, { 103.0f, 3.0f }));
    EXPECT_EQ (editor.getSelectedIndex(), 0);
    EXPECT_EQ (path.getNumKeyframes(), 2);
    editor.mouseDrag (mouseAt (editor, { 150.0f, 150.0f }));
    // The keyframe at 5 s still sets the span, so x = 150 of 200 gives 0.75 * 5 = 3.75 s.
    EXPECT_DOUBLE_EQ (path.getKeyframes()[0].time, 3.75);
    EXPECT_FLOAT_EQ (path.getKeyframes()[0].x, 0.0f) << "values below the area are held at 0";

    image = editor.createComponentSnapshot (editor.getLocalBounds());
    // Value 0 lies on the bottom edge, so the lowest row, 99, is sampled.
    EXPECT_EQ (image.getPixelAt (150, 99).getARGB(), 0xffffffffu) << "the selected keyframe is white";
}

TEST (AutomationEditor, AnEditorWithNoSizeNeitherDividesByZeroNorAddsKeyframes)
{
    AutomationEditor editor;
    AutomationPath path;
    path.addKeyframe (1.0, 0.2f, 0.2f, 0.5f);
    editor.setPath (&path);

    EXPECT_DOUBLE_EQ (editor.xToTime (50.0f), 0.0);
    EXPECT_FLOAT_EQ (editor.yToValue (50.0f), 0.0f);
    editor.mouseDown (mouseAt (editor, { 0.0f, 0.0f }));
    editor.mouseDrag (mouseAt (editor, { 10.0f, 10.0f }));
    ASSERT_EQ (path.getNumKeyframes(), 1);
    // Every x converts to 0 s here, so a drag that took effect would have moved this keyframe from
    // 1 s to 0.
    EXPECT_DOUBLE_EQ (path.getKeyframes()[0].time, 1.0);
}

TEST (ScaleSelector, StartsOnChromaticFromMiddleCAndReportsChanges)
{
    ScaleSelector selector;
    EXPECT_EQ (selector.getSelectedScale().name, "Chromatic");
    EXPECT_EQ (selector.getRootMidiNote(), 60);
    EXPECT_EQ (selector.getScaleBox().getNumItems(), getBuiltInScales().size());
    EXPECT_EQ (selector.getRootBox().getNumItems(), 12);

    struct Counter : ScaleSelector::Listener
    {
        void scaleSelectionChanged() override { ++calls; }
        int calls = 0;
    } counter;
    selector.addListener (&counter);

    const auto last = getBuiltInScales().getLast();
    // Item ids count from 1, so the number of items is also the last item's id.
    selector.getScaleBox().setSelectedId (selector.getScaleBox().getNumItems(), juce::sendNotificationSync);
    selector.getRootBox().setSelectedId (12, juce::sendNotificationSync);
    EXPECT_EQ (selector.getSelectedScale().name, last.name);
    EXPECT_EQ (selector.getSelectedScale().intervals, last.intervals);
    // Id 12 is the twelfth semitone from middle C: 60 + 12 - 1 = 71.
    EXPECT_EQ (selector.getRootMidiNote(), 71);
    EXPECT_EQ (counter.calls, 2);

    // Id 0 means no item is selected in a combo box; the selector then falls back to Chromatic.
    selector.getScaleBox().setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (selector.getSelectedScale().name, "Chromatic");
    // The counter is destroyed before the selector, which must not keep a pointer to it.
    selector.removeListener (&counter);
}

TEST (FXChainEditor, StacksItsTitleAndButtonsAndSqueezesThemWhenShort)
{
    FXChainEditor editor;
    editor.setSize (200, 300);
    EXPECT_EQ (editor.getTitle().getBounds(), juce::Rectangle<int> (8, 8, 184, 24));
    EXPECT_EQ (editor.getButton (0).getBounds(), juce::Rectangle<int> (8, 40, 184, 28));
    // Buttons repeat every 32 pixels, 28 of height and 4 of gap: 40 + 3 * 32 = 136.
    EXPECT_EQ (editor.getButton (3).getBounds(), juce::Rectangle<int> (8, 136, 184, 28));
    EXPECT_EQ (editor.getButton (3).getButtonText(), "Distortion");

    editor.setSize (200, 60); // 44 pixels inside: the title, the gap and 12 pixels of the first button
    EXPECT_EQ (editor.getButton (0).getHeight(), 12);
    EXPECT_EQ (editor.getButton (1).getHeight(), 0);
}
