#include "InspectorFixture.h"
#include "support/GifBytes.h"
#include "support/TestSignals.h"

#include "model/ShownName.h"
#include "model/SoundParameters.h"

#include <cstring>
#include <optional>

namespace
{
using Section = InspectorSection;

// GoogleTest runs SetUp after the fixture's constructor and before the test body, so the body
// starts with an empty undo history. Objects added in the body are undoable steps themselves,
// which is why several tests clear the history again after their set-up.
class ObjectInspectorEdits : public InspectorFixture
{
protected:
    void SetUp() override { undoManager.clearUndoHistory(); }
};

TEST (ObjectInspectorControls, SlidersHaveTheirRangesStepsAndSuffixes)
{
    // No object is selected or even present here, so the values read below are the ones the
    // controls open with, not values loaded from a tree.
    InspectorContent c;
    struct Case
    {
        // The label serves both as the expected text and as the failure trace. "Speed:" occurs in
        // three rows, so a failure under that label has to be told apart by its expected numbers.
        const char* label;
        juce::Slider& slider;
        double minimum, maximum, step, initial;
        const char* suffix;
    };
    const Case cases[] = {
        { "X:", c.position().xSlider, 0, 1, 0.001, 0, "" },
        { "Gain:", c.level().gainSlider, 0, 2, 0.01, 1, "" },
        { "Speed:", c.sound().playbackRateSlider, -2, 2, 0.01, 1, "" },
        { "Loop End:", c.sound().loopEndSlider, 0, 1, 0.001, 1, "" },
        { "Tempo:", c.sequencer().tempoSlider, 20, 999, 1, 120, " BPM" },
        { "Steps:", c.sequencer().stepsSlider, 1, 16, 1, 8, "" },
        { "Attack:", c.sequencer().attackSlider, 0.001, 2, 0.001, 0.01, " s" },
        { "Decay:", c.sequencer().decaySlider, 0.001, 2, 0.001, 0.1, " s" },
        { "Density:", c.grainCloud().grainDensitySlider, 1, 64, 1, 8, "" },
        { "Speed:", c.grainCloud().grainSpeedSlider, 0.1, 100, 0.1, 10, " Hz" },
        { "Grain Size:", c.grainCloud().grainSizeSlider, 1, 500, 1, 50, " ms" },
        { "Pitch:", c.grainCloud().grainPitchSlider, 0.25, 4, 0.01, 1, "x" },
        { "Speed:", c.path().pathSpeedSlider, 0.1, 40, 0.1, 1, "" },
        { "Gravity:", c.spatial().gravitySlider, 0, 1, 0.01, 0, "" },
        { "Filter:", c.spatial().filterSlider, 0, 1, 0.001, 1, "" },
        { "Opacity:", c.spaceBackground().opacitySlider, 0, 100, 1, 50, "%" },
    };
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.label);
        // The label is looked up from the slider itself, so this also proves that the caption
        // belongs to this control and not to a neighbour with the same range.
        EXPECT_EQ (c.labelFor (k.slider)->getText(), k.label);
        EXPECT_DOUBLE_EQ (k.slider.getMinimum(), k.minimum);
        EXPECT_DOUBLE_EQ (k.slider.getMaximum(), k.maximum);
        // The step matters as well as the range, because a JUCE slider snaps the values it is
        // given to its interval: with a step of 0.01 from 0, a gain of 0.123 would become 0.12.
        EXPECT_DOUBLE_EQ (k.slider.getInterval(), k.step);
        EXPECT_DOUBLE_EQ (k.slider.getValue(), k.initial);
        EXPECT_EQ (k.slider.getTextValueSuffix(), k.suffix);
    }
}

// Each sound parameter's slider offers exactly the range the engine keeps the
// value in and opens at a new object's value, so no edit is clipped by the
// engine and no part of the range is out of reach.
TEST (ObjectInspectorControls, SoundSlidersSpanTheRangeTheEngineKeeps)
{
    InspectorContent c;
    using P = SnapshotParameter;
    // Pairs each slider with the parameter it edits. The expected numbers are not repeated here
    // but come from SoundParameters, so changing a range there without changing the slider fails
    // this test.
    const std::pair<juce::Slider*, P> sliders[] = {
        { &c.level().gainSlider, P::gain },
        { &c.sound().playbackRateSlider, P::playbackRate },
        { &c.sound().loopStartSlider, P::loopStart },
        { &c.sound().loopEndSlider, P::loopEnd },
        { &c.sequencer().tempoSlider, P::seqTempo },
        { &c.sequencer().sampleStartSlider, P::sampleStart },
        { &c.sequencer().sampleEndSlider, P::sampleEnd },
        { &c.sequencer().attackSlider, P::seqAttack },
        { &c.sequencer().decaySlider, P::seqDecay },
        { &c.grainCloud().grainPositionSlider, P::grainPosition },
        { &c.grainCloud().grainSpreadSlider, P::grainSpread },
        { &c.grainCloud().grainDensitySlider, P::grainDensity },
        { &c.grainCloud().grainSpeedSlider, P::grainSpeed },
        { &c.grainCloud().grainSizeSlider, P::grainSize },
        { &c.grainCloud().grainPitchSlider, P::grainPitch },
        { &c.audio3d().azimuthSlider, P::ambiAzimuth },
        { &c.audio3d().elevationSlider, P::ambiElevation },
        { &c.audio3d().distanceSlider, P::ambiDistance },
    };
    // Adding a sound parameter without a row here stops the build. Only the number of rows is
    // compared, so a parameter listed twice in place of another would still compile.
    static_assert (std::size (sliders) == (size_t) SoundParameters::count, "a slider for every sound parameter");

    for (const auto& [slider, parameter] : sliders)
    {
        const auto& definition = SoundParameters::definition (parameter);
        // The parameter's key names the failing row, since the loop itself has nothing else
        // readable to report.
        SCOPED_TRACE (definition.key.toString());
        EXPECT_DOUBLE_EQ (slider->getMinimum(), definition.minimum);
        EXPECT_DOUBLE_EQ (slider->getMaximum(), definition.maximum);
        EXPECT_DOUBLE_EQ (slider->getValue(), definition.defaultValue);
    }
}

TEST (ObjectInspectorControls, ScaleComboListsMicrotonalChromaticAndTheBuiltInScales)
{
    InspectorContent c;
    auto& box = c.sequencer().scaleBox;
    // Item i carries id i + 1, because JUCE keeps id 0 for "nothing selected": index 0 has id 1,
    // index 2 has id 3 and index 20 has id 21.
    ASSERT_EQ (box.getNumItems(), 21);
    EXPECT_EQ (box.getItemText (0), "Microtonal");
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (1), "Chromatic");
    EXPECT_EQ (box.getItemText (2), "Chromatic");
    EXPECT_EQ (box.getItemId (2), 3);
    EXPECT_EQ (box.getItemText (3), "Major");
    EXPECT_EQ (box.getItemText (20), "In Sen");
    EXPECT_EQ (box.getItemId (20), 21);
    // Two items read "Chromatic", so the text could not tell which is chosen. Id 2 is the first of
    // them, at index 1.
    EXPECT_EQ (box.getSelectedId(), 2);

    EXPECT_EQ (c.sequencer().octaveBox.getText(), "C4");
    EXPECT_EQ (c.sequencer().rootBox.getItemText (9), "A");
    // The list is an "Off" item followed by the 128 controller numbers 0 to 127. CC n therefore
    // sits at index n + 1 with id n + 2, which puts CC 127 at index 128 with id 129.
    EXPECT_EQ (c.midiOutput().ccXBox.getNumItems(), 129);
    EXPECT_EQ (c.midiOutput().ccXBox.getItemText (128), "CC 127");
    EXPECT_EQ (c.midiOutput().ccXBox.getItemId (128), 129);
    EXPECT_EQ (c.grainCloud().envelopeBox.getItemText (3), "Rectangular");
    // Id 0 is JUCE's answer when no item is selected, so the direction box stays blank until an
    // object fills it.
    EXPECT_EQ (c.path().directionBox.getSelectedId(), 0);
}

TEST_F (ObjectInspectorEdits, SliderDragsAreOneAdjustParameterStepStoredInTheirOwnKind)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    auto cloud = addObject ("Cloud", ObjectType::Granular);
    // Adding the two objects left undo steps of their own. Dropping them means the undo in the
    // loop can only take back a slider drag.
    undoManager.clearUndoHistory();

    // A row names the object to select, the slider to drag, the property it writes, the value
    // dragged to and the exact form in which the tree must hold it.
    struct Case
    {
        juce::ValueTree object;
        juce::Slider& slider;
        juce::Identifier key;
        double value;
        juce::var stored;
    };
    auto& c = content();
    // The stored column shows the kind of number as well as its value. Gain 0.1 is held as the
    // double nearest to 0.1f, 0.10000000149011612, and positions, pan and gravity are rounded
    // through float in the same way. Density stays a whole number, while grain size is a double
    // even at 120. The values -0.5 and 2.5 are exact in both float and double, so those two rows
    // do not show which was used.
    const Case cases[] = {
        { looper, c.level().gainSlider, TreeKeys::gain, 0.1, juce::var (0.10000000149011612) },
        { looper, c.position().xSlider, TreeKeys::posX, 0.3, juce::var ((double) 0.3f) },
        { looper, c.spatial().panSlider, TreeKeys::spatialPan, 0.2, juce::var ((double) 0.2f) },
        { looper, c.spatial().gravitySlider, TreeKeys::gravity, 0.7, juce::var ((double) 0.7f) },
        { looper, c.sound().playbackRateSlider, TreeKeys::playbackRate, -0.5, juce::var (-0.5) },
        { looper, c.path().pathSpeedSlider, TreeKeys::pathSpeed, 2.5, juce::var (2.5) },
        { cloud, c.grainCloud().grainDensitySlider, TreeKeys::grainDensity, 17, juce::var (17) },
        { cloud, c.grainCloud().grainSizeSlider, TreeKeys::grainSize, 120, juce::var (120.0) },
    };
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.key.toString().toStdString());
        select (k.object);
        // Read after selecting and before dragging, so the comparison at the end of the loop
        // covers the drag alone.
        const auto before = k.object.getProperty (k.key);
        drag (k.slider, k.value);

        // Exact to well below the float rounding of a stored single-precision value.
        const auto stored = k.object.getProperty (k.key);
        EXPECT_NEAR ((double) stored, (double) k.stored, 1e-12);
        // The comparison above converts both sides to double and would accept 17.0 for 17. This
        // check keeps a whole-number property from turning into a floating-point one.
        EXPECT_EQ (stored.isInt(), k.stored.isInt());
        EXPECT_EQ (undoManager.getUndoDescription(), "Adjust Parameter");
        // A single undo has to restore the old value. If the drag had been split into several
        // steps, an intermediate value would remain.
        undoManager.undo();
        EXPECT_EQ (k.object.getProperty (k.key), before);
    }
}

TEST_F (ObjectInspectorEdits, ClicksAreToggleStepsAndEachComboChoiceIsAStepOfItsOwn)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    // Gives the Z controller a real number first, so that choosing "Off" later is a change with
    // something to undo. It is written without the undo manager and adds no step.
    looper.setProperty (TreeKeys::midiOutCCZ, 3, nullptr);
    select (looper);
    undoManager.clearUndoHistory();
    // A ValueTree is a handle to shared data, so a plain copy would follow the edits. createCopy
    // takes a deep copy that keeps the state before the first click.
    const auto before = looper.createCopy();

    click (content().level().muteButton);
    EXPECT_EQ (looper.getProperty (TreeKeys::muted), juce::var (true));
    EXPECT_EQ (undoManager.getUndoDescription(), "Toggle Property");

    // Combos store id - 1 (CC "Off" as -1).
    choose (content().path().directionBox, 3);
    // For the controller boxes the stored number is id - 2, since id 1 is "Off": id 7 stores 5 and
    // id 1 stores -1. The direction box has no such item, so its id 3 stores 2.
    choose (content().midiOutput().ccXBox, 7);
    choose (content().midiOutput().ccZBox, 1);
    EXPECT_EQ (looper.getProperty (TreeKeys::pathDirection), juce::var ((int) PathDirection::PingPong));
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutCCX), juce::var (5));
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutCCZ), juce::var (-1));

    // Each undo takes back one choice, the last first, then the click.
    EXPECT_EQ (undoManager.getUndoDescription(), "Change Property");
    undoManager.undo();
    // Only the last choice is gone: Z is back at 3 while X still holds 5. Had the two choices been
    // merged into one step, X would have changed here too.
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutCCZ), juce::var (3));
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutCCX), juce::var (5));
    undoManager.undo();
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutCCX), before.getProperty (TreeKeys::midiOutCCX));
    EXPECT_EQ (looper.getProperty (TreeKeys::pathDirection), juce::var ((int) PathDirection::PingPong));
    undoManager.undo();
    // Three undos have removed the three combo choices and nothing else. The mute click, made
    // first, needs the fourth.
    EXPECT_TRUE (looper.getProperty (TreeKeys::muted));
    undoManager.undo();
    EXPECT_TRUE (looper.isEquivalentTo (before));
}

TEST_F (ObjectInspectorEdits, OneUndoAfterAnotherEditTakesBackOnlyTheRenameComboOrColour)
{
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    addObject ("Path", ObjectType::Path); // for "Follow:"
    select (sequencer);
    // Replaces the opening of the colour window with a hook that does nothing, so the swatch click
    // still starts its undo step but the colours can be handed over by pickColour.
    inspector->openColourSelector = [] (juce::Colour) {};
    auto& c = content();

    // Plays the part of the colour window. The callback is given a ColourSelector as the source of
    // the change, and because the call is direct, the colour has been handled by the time it
    // returns. The picker sends no notification of its own, so one call is one pick.
    auto pickColour = [this] (juce::uint32 argb)
    {
        juce::ColourSelector picker;
        picker.setCurrentColour (juce::Colour (argb), juce::dontSendNotification);
        content().visualization().changeListenerCallback (&picker);
    };

    // Each row performs one kind of edit and names the property it must change. The references it
    // uses stay good because all rows act on the same sequencer and the same content.
    struct Case
    {
        const char* edit;
        juce::Identifier key;
        std::function<void()> perform;
    };
    const Case cases[] = {
        { "rename", TreeKeys::name,
          [&]
          {
              c.nameEditor.setText ("Kick", false);
              // setText with false sends no change message, so the text is only committed by this
              // call, which runs the handler for the return key directly.
              c.nameEditor.onReturnKey();
          } },
        { "scale", TreeKeys::scaleName, [&] { choose (c.sequencer().scaleBox, 4); } },
        { "octave", TreeKeys::seqOctaveTranspose, [&] { choose (c.sequencer().octaveBox, 7); } },
        { "loop mode", TreeKeys::seqLoopMode, [&] { choose (c.sequencer().loopModeBox, 2); } },
        { "follow", TreeKeys::linkedPathUUID, [&] { choose (c.path().followBox, 2); } },
        { "MIDI output", TreeKeys::midiOutCCY, [&] { choose (c.midiOutput().ccYBox, 20); } },
        // The colours picked in one opening of the selector are one step with
        // the swatch click that opened it.
        { "colour", TreeKeys::colour,
          [&]
          {
              click (c.visualization().colourSwatch);
              pickColour (0xff204060);
              pickColour (0xff406080);
          } },
    };

    // Grows by 0.05 for each row, 0.25 for the first and 0.55 for the seventh. The redo at the end
    // of a row leaves its Z in place, so a repeated value would make the next drag no change at
    // all and leave nothing to undo.
    double z = 0.2;
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.edit);
        const auto before = sequencer.createCopy();
        z += 0.05;
        // Puts another edit directly before the one under test. If that edit failed to begin its
        // own undo step it would join this drag, and one undo would take back both.
        drag (c.position().zSlider, z);
        const auto afterZ = sequencer.createCopy();
        k.perform();
        // Guards the rest of the row: if the edit had changed nothing, the undo below would remove
        // the Z drag instead and the failure would point at the wrong cause.
        ASSERT_NE (sequencer.getProperty (k.key), afterZ.getProperty (k.key));

        undoManager.undo();
        EXPECT_TRUE (sequencer.isEquivalentTo (afterZ));
        undoManager.undo();
        EXPECT_TRUE (sequencer.isEquivalentTo (before));
        // Both steps are put back, first the Z drag and then the edit. The rows therefore build on
        // each other, each starting from the sequencer as the previous one left it.
        undoManager.redo();
        undoManager.redo();
        EXPECT_NE (sequencer.getProperty (k.key), afterZ.getProperty (k.key));
        // Undo and redo changed the tree behind the controls, which catch up through the message
        // loop. Without this the next row would act on controls showing older values.
        deliverMessages();
    }
}

// A name of a million characters (from a session from anywhere) is shown cut
// in the Name box and the object selector, and stays stored whole until the
// user edits it: committing the cut text as it was shown changes nothing.
TEST_F (ObjectInspectorEdits, AVeryLongNameIsShownCutAndKeptUntilEdited)
{
    // Four letters repeated 250,000 times give the million characters.
    const auto longName = juce::String::repeatedString ("Loop", 250'000);
    auto looper = addObject (longName, ObjectType::WaveLooper);
    select (looper);
    auto& c = content();

    const auto shown = c.nameEditor.getText();
    EXPECT_LE (shown.length(), ShownName::maxCharacters);
    EXPECT_TRUE (shown.startsWith ("LoopLoop"));
    // The cut is marked: the last character shown is the ellipsis, and the length check above
    // includes it.
    EXPECT_EQ (shown.getLastCharacter(), ShownName::ellipsis);
    ASSERT_EQ (inspector->getObjectSelector().getNumItems(), 1);
    EXPECT_LE (inspector->getObjectSelector().getItemText (0).length(), ShownName::maxCharacters);

    undoManager.clearUndoHistory();
    // Return and loss of focus are the two ways a name is committed. Both are run with the cut
    // text still in the box, and neither may replace the full name with it.
    c.nameEditor.onReturnKey();
    c.nameEditor.onFocusLost();
    EXPECT_EQ (looper.getProperty (TreeKeys::name).toString(), longName);
    EXPECT_FALSE (undoManager.canUndo()) << "an unchanged name was written";

    // Typing or pasting is held to what can be shown.
    c.nameEditor.setText ({}, false);
    // Unlike setText, insertTextAtCaret passes through the editor's input filter, as typing and
    // pasting do. The 5000 characters are cut to exactly the limit.
    c.nameEditor.insertTextAtCaret (juce::String::repeatedString ("x", 5000));
    EXPECT_EQ (c.nameEditor.getText().length(), ShownName::maxCharacters);

    // Replaces the row of x characters before anything commits it, so the only name written is
    // "Kick" and a single undo leads straight back to the long one.
    c.nameEditor.setText ("Kick", false);
    c.nameEditor.onReturnKey();
    EXPECT_EQ (looper.getProperty (TreeKeys::name).toString(), "Kick");
    undoManager.undo();
    EXPECT_EQ (looper.getProperty (TreeKeys::name).toString(), longName);
}

TEST_F (ObjectInspectorEdits, LoopAndSampleRangesStayOrderedWithAGap)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    auto& c = content();

    // Besides the slider and its new value, a row gives both ends of the range as they must be
    // afterwards, because moving one end can push the other.
    struct Case
    {
        juce::ValueTree object;
        juce::Slider& moved;
        double value;
        juce::Identifier startKey, endKey;
        double start, end;
    };
    // The rows run in order and each starts from the range the one before it left. The looper goes
    // from 0 to 0.4, then its start at 0.6 passes the end and pushes it to 0.601, one slider step
    // away. At the limits there is no room for the gap: a start of 1.0 leaves both at 1.0, and an
    // end of 0.0 brings both to 0.0. For the sequencer an end of 0.3 pulls the start from 0.5 down
    // to 0.299.
    const Case cases[] = {
        { looper, c.sound().loopEndSlider, 0.4, TreeKeys::loopStart, TreeKeys::loopEnd, 0.0, 0.4 },
        { looper, c.sound().loopStartSlider, 0.6, TreeKeys::loopStart, TreeKeys::loopEnd, 0.6, 0.601 },
        { looper, c.sound().loopStartSlider, 1.0, TreeKeys::loopStart, TreeKeys::loopEnd, 1.0, 1.0 },
        { looper, c.sound().loopEndSlider, 0.0, TreeKeys::loopStart, TreeKeys::loopEnd, 0.0, 0.0 },
        { sequencer, c.sequencer().sampleEndSlider, 0.2, TreeKeys::sampleStart, TreeKeys::sampleEnd, 0.0, 0.2 },
        { sequencer, c.sequencer().sampleStartSlider, 0.5, TreeKeys::sampleStart, TreeKeys::sampleEnd, 0.5, 0.501 },
        { sequencer, c.sequencer().sampleEndSlider, 0.3, TreeKeys::sampleStart, TreeKeys::sampleEnd, 0.299, 0.3 },
    };
    for (auto& k : cases)
    {
        select (k.object);
        drag (k.moved, k.value);
        SCOPED_TRACE (k.value);
        EXPECT_NEAR ((double) k.object.getProperty (k.startKey), k.start, 1e-9);
        EXPECT_NEAR ((double) k.object.getProperty (k.endKey), k.end, 1e-9);
        // The two checks above allow a small error, so they could miss ends that cross by less
        // than that. This one compares the stored values with no tolerance.
        EXPECT_LE ((double) k.object.getProperty (k.startKey), (double) k.object.getProperty (k.endKey));
    }
}

TEST_F (ObjectInspectorEdits, StepsKeepThePatternsFirstStepsAndPadWithRests)
{
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    // Places a pitch of 5 on the fifth step, which the cut to four steps has to drop.
    sequencer.setProperty (TreeKeys::stepPitches, "3,0,0,0,5,0,0,0", nullptr);
    select (sequencer);

    drag (content().sequencer().stepsSlider, 4);
    EXPECT_EQ (sequencer.getProperty (TreeKeys::numSteps), juce::var (4));
    EXPECT_EQ (sequencer.getProperty (TreeKeys::stepPattern).toString(), "1000");
    EXPECT_EQ (sequencer.getProperty (TreeKeys::stepPitches).toString(), "3,0,0,0");
    // The buttons are counted from 0, so index 4 is the fifth step, the first one beyond a length
    // of four.
    EXPECT_FALSE (content().sequencer().stepButtons[4]->isVisible());

    drag (content().sequencer().stepsSlider, 6);
    // Lengthening adds empty steps and does not bring back what was cut: the fifth pitch is now 0,
    // not the earlier 5.
    EXPECT_EQ (sequencer.getProperty (TreeKeys::stepPattern).toString(), "100000");
    EXPECT_EQ (sequencer.getProperty (TreeKeys::stepPitches).toString(), "3,0,0,0,0,0");
    EXPECT_TRUE (content().sequencer().stepButtons[5]->isVisible());

    // A step button writes its own character only.
    click (*content().sequencer().stepButtons[2]);
    EXPECT_EQ (sequencer.getProperty (TreeKeys::stepPattern).toString(), "101000");
    EXPECT_EQ (undoManager.getUndoDescription(), "Toggle Property");
}

TEST_F (ObjectInspectorEdits, GroupDragMovesEveryObjectByTheSameAmountWithinTheRange)
{
    auto a = addObject ("A", ObjectType::WaveLooper);
    auto b = addObject ("B", ObjectType::Granular);
    a.setProperty (TreeKeys::gain, 0.5, nullptr);
    b.setProperty (TreeKeys::gain, 1.8, nullptr);
    a.setProperty (TreeKeys::posX, 0.2, nullptr);
    b.setProperty (TreeKeys::posX, 0.9, nullptr);
    selection.setSelection ({ uuidOf (a), uuidOf (b) });
    undoManager.clearUndoHistory();

    auto& gain = content().level().gainSlider;
    // Over a group the slider shows the mean of the stored values: (0.5 + 1.8) / 2 = 1.15.
    EXPECT_NEAR (gain.getValue(), 1.15, 1e-9);

    std::optional<juce::Slider::ScopedDragNotification> gainDrag;
    // The notification object reports the start of a drag when it is built and the end when it is
    // destroyed. Holding it in an optional lets the two setValue calls below fall inside one drag
    // that ends at reset.
    gainDrag.emplace (gain);
    // From 1.15 to 1.65 is a move of 0.5. A goes from 0.5 to 1.0, and B would reach 2.3 but stops
    // at the maximum of 2.
    gain.setValue (1.65, juce::sendNotificationSync);
    EXPECT_EQ (a.getProperty (TreeKeys::gain), juce::var ((double) 1.0f));
    EXPECT_EQ (b.getProperty (TreeKeys::gain), juce::var (2.0));
    // Back down: the clamped object regains its own offset.
    gain.setValue (1.05, juce::sendNotificationSync);
    EXPECT_NEAR ((double) a.getProperty (TreeKeys::gain), 0.4, 1e-6);
    EXPECT_NEAR ((double) b.getProperty (TreeKeys::gain), 1.7, 1e-6);
    gainDrag.reset();
    EXPECT_EQ (undoManager.getUndoDescription(), "Adjust Parameter");
    undoManager.undo();
    // Both moves of the drag are undone together, and the original doubles return exactly, so no
    // tolerance is needed here.
    EXPECT_EQ (a.getProperty (TreeKeys::gain), juce::var (0.5));
    EXPECT_EQ (b.getProperty (TreeKeys::gain), juce::var (1.8));

    // A value typed into X (0.55 shown) moves both by the difference.
    auto& x = content().position().xSlider;
    std::optional<juce::Slider::ScopedDragNotification> xDrag;
    xDrag.emplace (x);
    // A move of 0.2 from the mean of 0.55 takes A from 0.2 to 0.4. B would go from 0.9 to 1.1 and
    // is held at 1.0.
    x.setValue (0.75, juce::sendNotificationSync);
    xDrag.reset();
    EXPECT_NEAR ((double) a.getProperty (TreeKeys::posX), 0.4, 1e-6);
    EXPECT_NEAR ((double) b.getProperty (TreeKeys::posX), 1.0, 1e-6);

    // Other sliders write nothing over a group.
    drag (content().spatial().panSlider, 0.1);
    EXPECT_EQ (a.getProperty (TreeKeys::spatialPan), juce::var (0.5));
    EXPECT_EQ (b.getProperty (TreeKeys::spatialPan), juce::var (0.5));

    click (content().level().muteButton);
    EXPECT_EQ (a.getProperty (TreeKeys::muted), juce::var (true));
    EXPECT_EQ (b.getProperty (TreeKeys::muted), juce::var (true));
}

// A Path makes no sound: over a group that holds one, the sound controls show
// and change the sound objects only, while the position moves every object.
TEST_F (ObjectInspectorEdits, GroupSoundEditsLeaveAPathOut)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    auto path = addObject ("Path", ObjectType::Path);
    // Gives the looper values of its own, so the form can be seen to show them and not a mixture
    // with whatever the path holds.
    looper.setProperty (TreeKeys::gain, 1.0, nullptr);
    looper.setProperty (TreeKeys::gravity, 0.4, nullptr);
    looper.setProperty (TreeKeys::muted, true, nullptr);
    looper.setProperty (TreeKeys::posX, 0.2, nullptr);
    path.setProperty (TreeKeys::posX, 0.6, nullptr);
    selection.setSelection ({ uuidOf (looper), uuidOf (path) });
    undoManager.clearUndoHistory();
    // Taken after the path's position is set, so the later comparison covers the sound edits and
    // nothing from the set-up.
    const auto pathBefore = path.createCopy();

    auto& gain = content().level().gainSlider;
    auto& gravity = content().spatial().gravitySlider;
    EXPECT_NEAR (gain.getValue(), 1.0, 1e-9);
    EXPECT_NEAR (gravity.getValue(), 0.4, 1e-6);
    EXPECT_TRUE (content().level().muteButton.getToggleState());

    // Values typed into the boxes, as the slider hands them over.
    for (auto [slider, value] : { std::pair{ &gain, 0.8 }, std::pair{ &gravity, 0.7 } })
    {
        // Built and destroyed within one pass of the loop, so each typed value is a complete drag
        // and the two sliders do not share one.
        juce::Slider::ScopedDragNotification typed (*slider);
        slider->setValue (value, juce::sendNotificationSync);
    }
    // The looper starts muted and the switch shows it as on, so this click turns muting off. The
    // solo click goes the other way, from off to on.
    click (content().level().muteButton);
    click (content().level().soloButton);

    EXPECT_NEAR ((double) looper[TreeKeys::gain], 0.8, 1e-6);
    EXPECT_NEAR ((double) looper[TreeKeys::gravity], 0.7, 1e-6);
    EXPECT_EQ (looper[TreeKeys::muted], juce::var (false));
    EXPECT_EQ (looper[TreeKeys::soloed], juce::var (true));
    // Compares the whole tree, so a sound property that was newly added to the path would be
    // noticed as well as a changed one. The XML is printed to show which it was.
    EXPECT_TRUE (path.isEquivalentTo (pathBefore)) << path.toXmlString();

    // The position belongs to every object.
    {
        juce::Slider::ScopedDragNotification typed (content().position().xSlider);
        // X shows the mean (0.2 + 0.6) / 2 = 0.4, so 0.5 moves both objects by 0.1, to 0.3 and
        // 0.7. This comes after the comparison above because it does change the path.
        content().position().xSlider.setValue (0.5, juce::sendNotificationSync);
    }
    EXPECT_NEAR ((double) looper[TreeKeys::posX], 0.3, 1e-6);
    EXPECT_NEAR ((double) path[TreeKeys::posX], 0.7, 1e-6);
}

TEST_F (ObjectInspectorEdits, PathPointsAreAddedRemovedAndMovedThroughTheirOwnSliders)
{
    auto path = addObject ("Route", ObjectType::Path);
    select (path);
    // Wraps the same tree that the inspector edits, so the points read through it are the current
    // ones without any reloading.
    SpaceObject wrapper (path);

    click (content().pathPoints().addPointButton);
    click (content().pathPoints().addPointButton);
    EXPECT_EQ (wrapper.getNumPathPoints(), 2);
    // A new point becomes the selected one. The selection counts from 0 and the heading from 1, so
    // index 1 is shown as "POINT 2".
    EXPECT_EQ (selection.getSelectedPathPoint(), 1);
    EXPECT_EQ (content().pathPoints().pointsLabel.getText(), "2 points");
    EXPECT_EQ (content().header (Section::position).title, "POINT 2 POSITION");

    // While a point is selected the position sliders edit that point. The path's own X keeps its
    // 0.5.
    drag (content().position().xSlider, 0.25);
    EXPECT_EQ (wrapper.getPathPoint (1).getProperty (TreeKeys::posX), juce::var ((double) 0.25f));
    EXPECT_EQ (path.getProperty (TreeKeys::posX), juce::var (0.5));

    selection.setSelectedPathPoint (0);
    click (content().pathPoints().removePointButton);
    EXPECT_EQ (wrapper.getNumPathPoints(), 1);
    EXPECT_EQ (content().pathPoints().pointsLabel.getText(), "1 point");
    // The value 0.25 belonged to the second point, which shows that the first one was removed and
    // the other moved up to index 0.
    EXPECT_EQ (wrapper.getPathPoint (0).getProperty (TreeKeys::posX), juce::var ((double) 0.25f));
    EXPECT_EQ (selection.getSelectedPathPoint(), 0);
    click (content().pathPoints().removePointButton);
    EXPECT_EQ (wrapper.getNumPathPoints(), 0);
    // With the last point gone the selected index is -1, meaning none. The further click on the
    // button then finds nothing to remove and must leave the count at 0.
    EXPECT_EQ (selection.getSelectedPathPoint(), -1);
    click (content().pathPoints().removePointButton);
    EXPECT_EQ (content().pathPoints().pointsLabel.getText(), "0 points");
}

TEST_F (ObjectInspectorEdits, DeleteObjectRemovesTheShownOrEverySelectedObjectInOneStep)
{
    auto a = addObject ("A", ObjectType::WaveLooper);
    auto b = addObject ("B", ObjectType::StepSequencer);
    auto c = addObject ("C", ObjectType::Granular);
    undoManager.clearUndoHistory();

    select (a);
    click (content().deleteButton);
    // The handle keeps the removed object alive, so its missing parent shows that it has left the
    // composition.
    EXPECT_FALSE (a.getParent().isValid());
    EXPECT_EQ (objects().getNumChildren(), 2);
    EXPECT_TRUE (inspector->isShowingSpaceForm());
    EXPECT_TRUE (selection.getSelectedUuids().empty());

    selection.setSelection ({ uuidOf (b), uuidOf (c) });
    click (content().deleteButton);
    EXPECT_EQ (objects().getNumChildren(), 0);

    undoManager.undo();
    // One undo brings back both objects of the group deletion, so the count goes from 0 to 2.
    // Object A was deleted by an earlier click and takes the second undo.
    EXPECT_EQ (objects().getNumChildren(), 2);
    undoManager.undo();
    EXPECT_EQ (objects().getNumChildren(), 3);
}

TEST_F (ObjectInspectorEdits, ColourAndFilesJoinTheClickThatAskedForThem)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    juce::Colour opened;
    // Records the colour the selector is asked to start from instead of opening a window.
    inspector->openColourSelector = [&] (juce::Colour start) { opened = start; };
    looper.setProperty (TreeKeys::colour, juce::Colour (0xff112233).toString(), nullptr);
    undoManager.clearUndoHistory();

    click (content().visualization().colourSwatch);
    EXPECT_EQ (opened, juce::Colour (0xff112233));
    juce::ColourSelector picker;
    picker.setCurrentColour (juce::Colour (0xff445566), juce::dontSendNotification);
    content().visualization().changeListenerCallback (&picker);
    EXPECT_EQ (looper.getProperty (TreeKeys::colour).toString(), juce::Colour (0xff445566).toString());
    // The name is still that of the swatch click: the picked colour was added to the step the
    // click began and started none of its own.
    EXPECT_EQ (undoManager.getUndoDescription(), "Toggle Property");

    juce::TemporaryFile wav (".wav");
    ASSERT_TRUE (TestSignals::writeWav (wav.getFile(), TestSignals::sine (1, 4800, 441.0, 48000.0), 48000.0));
    click (content().sound().soundFileButton);
    EXPECT_EQ (files.lastTitle, "Select an audio file...");
    EXPECT_EQ (files.lastPatterns, "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");
    // Answers the open request as the user would. The property keeps the full path, while the
    // label shows the file name alone.
    files.choose (wav.getFile());
    EXPECT_EQ (looper.getProperty (TreeKeys::audioFile).toString(), wav.getFile().getFullPathName());
    EXPECT_EQ (content().sound().soundFileLabel.getText(), wav.getFile().getFileName());

    // A file that is not there changes nothing.
    click (content().sound().soundFileButton);
    files.choose (juce::File ("/no/such/file.wav"));
    EXPECT_EQ (looper.getProperty (TreeKeys::audioFile).toString(), wav.getFile().getFullPathName());
    EXPECT_TRUE (files.problems.isEmpty());

    // Text named like a sound is refused with a message; the looper keeps its
    // file and its label.
    juce::TemporaryFile notes (".wav");
    // The name ends in .wav but the content is plain text, so only looking into the file can tell
    // that it is not a sound.
    ASSERT_TRUE (notes.getFile().replaceWithText ("these are my lyrics, not a sound"));
    click (content().sound().soundFileButton);
    files.choose (notes.getFile());
    EXPECT_EQ (looper.getProperty (TreeKeys::audioFile).toString(), wav.getFile().getFullPathName());
    EXPECT_EQ (content().sound().soundFileLabel.getText(), wav.getFile().getFileName());
    EXPECT_EQ (files.problems,
               juce::StringArray (juce::String (ObjectInspector::notAudioTitle) + ": " + notes.getFile().getFileName()
                                  + ObjectInspector::notAudioMessageMiddle + "it is not audio in a format this program reads"
                                  + ObjectInspector::notAudioMessageEnd));

    // A real AIFF whose header claims 99 bits per sample would play as
    // silence: it is refused, and the message says what is wrong with it.
    juce::TemporaryFile wide (".aiff");
    {
        // The writer owns the output stream. Destroying both at the end of this block completes
        // the header and closes the file before its bytes are read back and altered.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::AiffAudioFormat().createWriterFor (new juce::FileOutputStream (wide.getFile()), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        const auto tone = TestSignals::sine (1, 4800, 441.0, 48000.0);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (wide.getFile().loadFileAsData (bytes));
        // The first 12 bytes of an AIFF are the "FORM" tag, a size and the form type, so the
        // chunks begin at 12. The search stops early enough that the 16 bytes from the tag onwards
        // stay inside the data.
        size_t comm = 12;
        while (comm + 16 < bytes.getSize() && std::memcmp (static_cast<const char*> (bytes.getData()) + comm, "COMM", 4) != 0)
            ++comm;
        // Fails here if the tag was never found, so the two writes below cannot land outside the
        // data.
        ASSERT_LT (comm + 16, bytes.getSize());
        // Counted from the tag, the id and the size take 8 bytes, the channels 2 and the frame
        // count 4, which puts the sample size at offsets 14 and 15.
        bytes[comm + 14] = 0; // the bits per sample, big-endian, after channels and frames
        bytes[comm + 15] = 99;
        ASSERT_TRUE (wide.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
    }
    click (content().sound().soundFileButton);
    files.choose (wide.getFile());
    EXPECT_EQ (looper.getProperty (TreeKeys::audioFile).toString(), wav.getFile().getFullPathName());
    // Two messages so far, from the text file and this one. The path that did not exist added
    // none.
    ASSERT_EQ (files.problems.size(), 2);
    EXPECT_TRUE (files.problems[1].contains ("its header claims 99 bits per sample")) << files.problems[1];
}

TEST_F (ObjectInspectorEdits, TheSpaceFormEditsTheCurrentSpacesBackground)
{
    auto space = composition.getCurrentSpace();
    // No object is selected, so the form shown is the Space's. The slider works in percent and the
    // tree keeps a fraction, so 30 is stored as 0.3 rounded to float.
    drag (content().spaceBackground().opacitySlider, 30);
    EXPECT_EQ (space.getProperty (TreeKeys::backgroundOpacity), juce::var ((double) 0.3f));
    choose (content().spaceBackground().fitModeBox, 2);
    EXPECT_EQ (space.getProperty (TreeKeys::backgroundFitMode), juce::var ((int) BackgroundFitMode::Fill));

    // Bytes that are no image are refused with a message; a real image is taken.
    juce::TemporaryFile png (".png");
    ASSERT_TRUE (png.getFile().replaceWithText ("x"));
    click (content().spaceBackground().chooseImageButton);
    EXPECT_EQ (files.lastKind, InspectorFilePresenter::Kind::backgroundImage);
    files.choose (png.getFile());
    EXPECT_EQ (space.getProperty (TreeKeys::backgroundImage).toString(), "");
    ASSERT_EQ (files.problems.size(), 1);
    EXPECT_TRUE (files.problems[0].startsWith (ObjectInspector::notImageTitle)) << files.problems[0];

    {
        juce::Image picture (juce::Image::RGB, 4, 4, true);
        juce::PNGImageFormat format;
        // A FileOutputStream on an existing file writes at its end, so the "x" from before would
        // stand in front of the PNG data. Deleting the file first avoids that.
        png.getFile().deleteFile();
        juce::FileOutputStream out (png.getFile());
        ASSERT_TRUE (format.writeImageToStream (picture, out));
    }

    // A PNG whose header is whole but whose pixels are cut off is refused too.
    juce::TemporaryFile cut (".png");
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (png.getFile().loadFileAsData (bytes));
        // The closing chunk of a PNG takes 12 bytes, so dropping 20 also removes the last 8 bytes
        // of the chunk before it, while the header at the front stays whole.
        ASSERT_TRUE (cut.getFile().replaceWithData (bytes.getData(), bytes.getSize() - 20));
    }
    click (content().spaceBackground().chooseImageButton);
    files.choose (cut.getFile());
    EXPECT_EQ (space.getProperty (TreeKeys::backgroundImage).toString(), "");
    ASSERT_EQ (files.problems.size(), 2);
    EXPECT_TRUE (files.problems[1].startsWith (ObjectInspector::notImageTitle)) << files.problems[1];
    // The message says why, as the canvas does for a picture it cannot show.
    EXPECT_TRUE (files.problems[0].contains ("it is not a PNG, JPEG or GIF picture")) << files.problems[0];
    EXPECT_TRUE (files.problems[1].contains (cut.getFile().getFileName() + " could not be read as an image: it is damaged"))
        << files.problems[1];

    // A GIF of a few bytes whose image claims far more pixels than its screen
    // is refused before it is decoded, as a PNG of that size is.
    juce::TemporaryFile bomb (".gif");
    {
        // The first pair is the screen, 16 by 16, and the second the image, 9000 by 9000 or 81
        // million pixels. The message has to name the image's size, since the screen's would look
        // harmless.
        const auto bytes = gifBytes (16, 16, 9000, 9000);
        ASSERT_TRUE (bomb.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
    }
    click (content().spaceBackground().chooseImageButton);
    files.choose (bomb.getFile());
    EXPECT_EQ (space.getProperty (TreeKeys::backgroundImage).toString(), "");
    ASSERT_EQ (files.problems.size(), 3);
    EXPECT_TRUE (files.problems[2].contains ("it is too large (9000 x 9000 pixels)")) << files.problems[2];

    click (content().spaceBackground().chooseImageButton);
    // This is the path that was refused first, when it held only text. It now holds a real
    // picture, so the earlier refusal must not be remembered.
    files.choose (png.getFile());
    EXPECT_EQ (space.getProperty (TreeKeys::backgroundImage).toString(), png.getFile().getFullPathName());
    click (content().spaceBackground().clearImageButton);
    EXPECT_EQ (space.getProperty (TreeKeys::backgroundImage).toString(), "");
    EXPECT_EQ (content().spaceBackground().imageLabel.getText(), "No image");
}
} // namespace
