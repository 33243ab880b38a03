/*
 * Checks the LFO editor call-out, first alone on a bare node and then as the effects page opens
 * it. The LFOEditor tests build an LFO node by hand, open the editor on it with a local undo
 * manager, move its controls and read the node back. The EffectsPageLfo test walks the whole path
 * from the effect menu to a parameter's context menu to the open editor. In both, the node is the
 * shared state: controls load from it when the editor opens and write to it on change.
 */
#include "ModulationFixture.h"

#include "effects/ScriptedEffectsDialogs.h"
#include "inspector/ParameterMenu.h"

namespace
{
// Builds a complete LFO under the object and returns it. The properties are set without undo, so
// at most the append is recorded. Offset and slew are left out on purpose for the tests, which can
// then see whether the editor adds them by itself.
juce::ValueTree newLfo (juce::ValueTree object, const juce::String& target, juce::UndoManager* undo)
{
    juce::ValueTree lfo (TreeKeys::lfo);
    lfo.setProperty (TreeKeys::lfoTarget, target, nullptr);
    lfo.setProperty (TreeKeys::lfoRate, 1.0, nullptr);
    lfo.setProperty (TreeKeys::lfoDepth, 0.5, nullptr);
    lfo.setProperty (TreeKeys::lfoShape, 0, nullptr);
    lfo.setProperty (TreeKeys::lfoPhase, 0.0, nullptr);
    object.appendChild (lfo, undo);
    return lfo;
}

class LFOEditor : public ::testing::Test
{
protected:
    juce::UndoManager undo;
    juce::ValueTree object{ TreeKeys::spaceObject };
};

TEST_F (LFOEditor, OpensOnANewLfoWithItsValuesAndNoSlewRow)
{
    // Added without undo, so anything found in the history at the end of the test must have come
    // from the editor.
    const auto lfo = newLfo (object, "gain", nullptr);
    LFOEditorCallout editor (lfo, &undo);

    EXPECT_EQ (editor.getWidth(), 250);
    EXPECT_EQ (editor.getHeight(), 240);
    EXPECT_EQ (editor.getShapeBox().getText(), "Sine");
    // Its steps count from 1/60 Hz, so 1 Hz shows as the nearest step, in the middle.
    auto& rate = editor.getRateSlider();
    EXPECT_NEAR (rate.getValue(), 1.0, 0.001);
    EXPECT_NEAR (rate.valueToProportionOfLength (rate.getValue()), 0.5, 0.001);
    EXPECT_EQ (rate.getTextFromValue (rate.getValue()), "1.00 Hz");
    EXPECT_DOUBLE_EQ (editor.getDepthSlider().getValue(), 0.5);
    EXPECT_DOUBLE_EQ (editor.getPhaseSlider().getValue(), 0.0);
    EXPECT_DOUBLE_EQ (editor.getOffsetSlider().getValue(), 0.0);
    EXPECT_FALSE (editor.getSlewSlider().isVisible());
    // The slew range is skewed: 0.1 sits at the middle of the track. This holds even while the row
    // is hidden.
    EXPECT_NEAR (editor.getSlewSlider().valueToProportionOfLength (0.1), 0.5, 1.0e-6);

    // Rows from the top, labels 75 px wide, 28 px each with 6 px between.
    EXPECT_EQ (editor.getShapeBox().getBounds(), juce::Rectangle<int> (85, 10, 155, 28));
    // Offset is the fifth row, so four rows of 28 + 6 = 34 px lie above it: y = 10 + 136 = 146.
    // The width is 250 - 85 - 10 = 155.
    EXPECT_EQ (editor.getOffsetSlider().getBounds(), juce::Rectangle<int> (85, 10 + 4 * 34, 155, 28));

    // Loading wrote nothing.
    EXPECT_FALSE (undo.canUndo());
    // The sliders show a value for offset and slew although the node has neither, so the shown
    // defaults must not be written back on opening.
    EXPECT_FALSE (lfo.hasProperty (TreeKeys::lfoOffset));
    EXPECT_FALSE (lfo.hasProperty (TreeKeys::lfoSlew));
}

TEST_F (LFOEditor, EachChangeIsOneUndoStepAndSampleAndHoldShowsTheSlewRow)
{
    auto lfo = newLfo (object, "gain", nullptr);
    LFOEditorCallout editor (lfo, &undo);

    editor.getShapeBox().setSelectedId (LFOEditorCallout::sampleAndHoldId, juce::sendNotificationSync);
    EXPECT_EQ (lfo[TreeKeys::lfoShape], juce::var (4));
    EXPECT_TRUE (editor.getSlewSlider().isVisible());
    // The slew row adds one row pitch: 240 + 34 = 274. It comes sixth, at y = 10 + 170 = 180.
    EXPECT_EQ (editor.getHeight(), 274);
    EXPECT_EQ (editor.getSlewSlider().getBounds().getY(), 10 + 5 * 34);
    EXPECT_EQ (undo.getUndoDescription(), "Edit LFO");

    // A drag is one step however many values it passes.
    auto& depth = editor.getDepthSlider();
    // setValue alone is not a drag, so the start and end callbacks are called by hand to bracket
    // the three values.
    depth.onDragStart();
    for (double v : { 0.6, 0.7, 0.8 })
        depth.setValue (v, juce::sendNotificationSync);
    depth.onDragEnd();
    // Compared in single precision, because 0.8 has no exact binary form and a float round trip
    // would change the double.
    EXPECT_FLOAT_EQ ((float) (double) lfo[TreeKeys::lfoDepth], 0.8f);
    // Typing 0 into the rate stores the range's minimum, one minute per cycle, in single precision.
    editor.getRateSlider().setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (lfo[TreeKeys::lfoRate], juce::var ((double) (float) (1.0 / 60.0)));
    editor.getOffsetSlider().setValue (-0.25, juce::sendNotificationSync);
    EXPECT_EQ (lfo[TreeKeys::lfoOffset], juce::var (-0.25));

    // The undos run backwards through the edits. Had the drag left a step per value, the third
    // undo would give 0.7 instead of 0.5. The offset was absent before its edit, so undoing it
    // removes the property rather than setting it to 0.
    undo.undo(); // the offset
    EXPECT_FALSE (lfo.hasProperty (TreeKeys::lfoOffset));
    undo.undo(); // the rate
    EXPECT_EQ (lfo[TreeKeys::lfoRate], juce::var (1.0));
    undo.undo(); // the whole drag
    EXPECT_EQ (lfo[TreeKeys::lfoDepth], juce::var (0.5));
    undo.undo(); // the shape
    EXPECT_EQ (lfo[TreeKeys::lfoShape], juce::var (0));

    editor.getShapeBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (editor.getSlewSlider().isVisible());
    EXPECT_EQ (editor.getHeight(), 240);

    // Let go of (its box taken down while the document goes): edits write nothing.
    editor.detach();
    // A deep copy, compared by content with isEquivalentTo below; plain equality would compare
    // node identity and fail for any copy.
    const auto before = lfo.createCopy();
    editor.getPhaseSlider().setValue (0.9, juce::sendNotificationSync);
    editor.getShapeBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (lfo.isEquivalentTo (before));
}

TEST_F (LFOEditor, AStoredSampleAndHoldOpensWithItsSlew)
{
    // The values go in before the editor is made, since it is the loading that is tested. The rate
    // of 500 lies above the slider's top of 20, so the slider shows 20 while the node keeps 500.
    auto lfo = newLfo (object, "gain", nullptr);
    lfo.setProperty (TreeKeys::lfoShape, 4, nullptr);
    lfo.setProperty (TreeKeys::lfoSlew, 0.25, nullptr);
    lfo.setProperty (TreeKeys::lfoRate, 500.0, nullptr);
    LFOEditorCallout editor (lfo, &undo);
    EXPECT_EQ (editor.getHeight(), 274);
    EXPECT_DOUBLE_EQ (editor.getSlewSlider().getValue(), 0.25);
    EXPECT_DOUBLE_EQ (editor.getRateSlider().getValue(), 20.0);
    EXPECT_EQ (lfo[TreeKeys::lfoRate], juce::var (500.0)) << "the clamp is the slider's, not a write";
}

// The effects page opens its LFO editor through the inspector's call-outs.
class EffectsPageLfo : public ModulationFixture
{
protected:
    EffectsPageLfo()
    {
        // The base class has already made an inspector without dialogs. It is reset first because
        // assigning straight away would build the new one while the old one still lived on the
        // same composition and selection.
        inspector.reset();
        inspector = std::make_unique<ObjectInspector> (
            composition, selection,
            InspectorServices{ nullptr, midi.get(), &files, nullptr, {}, &dialogs, &presenter, &readouts });
        inspector->setSize (280, 1600);
    }

    ScriptedEffectsDialogs dialogs;
};

TEST_F (EffectsPageLfo, AddLfoOnAnEffectParameterOpensTheEditor)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    inspector->buttonClicked (&inspector->getEffectsTab());
    auto& page = inspector->getEffectsPage();
    page.buttonClicked (&page.getAddEffectButton());
    ASSERT_FALSE (dialogs.menus.empty());
    // Answers the scripted menu as if the user had picked its first item; the message loop then
    // runs before the new slot is looked for.
    dialogs.menus.back().onResult (1); // Delay
    deliverMessages();
    ASSERT_EQ (page.getNumSlots(), 1);

    auto* slider = page.getSlot (0)->sliders[0];
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A hand-made right click that names the slider as its component, which lets the page's own
    // mouseDown be called directly without a window.
    const juce::MouseEvent rightClick (source, {}, juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, slider,
                                       slider, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    page.mouseDown (rightClick);
    ASSERT_FALSE (dialogs.menus.empty());
    dialogs.menus.back().onResult (ParameterMenuId::AddLfo);

    auto* editor = presenter.lastCallout<LFOEditorCallout>();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->getNode().isAChildOf (looper));
    // The target of an effect parameter carries a prefix before the colon, so only its tail is
    // compared here.
    EXPECT_TRUE (editor->getNode()[TreeKeys::lfoTarget].toString().endsWith (":delayTime"));
    editor->getDepthSlider().setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (editor->getNode()[TreeKeys::lfoDepth], juce::var (0.75));
}
} // namespace
