/*
 * Checks how a sequencer's step pitches are named and snapped, first by calling StepPitches with
 * tables of cases, then through the inspector. The inspector tests start from a selected sequencer
 * with the pitches 1,3,6,10 and an empty undo history, work the combo boxes and sliders, and read
 * the comma-separated string back from the sequencer's tree. Snapping a pitch, rounding it for
 * display and formatting it for storage are separate matters here, and showing a pitch must not
 * rewrite it.
 */
#include "inspector/StepPitches.h"
#include "InspectorFixture.h"

namespace
{
TEST (StepPitchNames, PitchesReadAsNotesWithOctaveAndCents)
{
    struct Case
    {
        double pitch;
        bool microtonal;
        int root, octave;
        const char* expected;
    };
    // The name comes from pitch plus root, counted in semitones from the C of the given octave:
    // pitch 3 on root 9 gives 12, the C of the next octave. With microtonal on, the nearest
    // semitone is named and the rest follows as cents: 2.7 reads as 3 less 30 cents, and a whole
    // 5.0 gets no cents.
    const Case cases[] = {
        { 0, false, 0, 4, "C4" },        { 0, false, 9, 4, "A4" },         { 3, false, 9, 4, "C5" },
        { 0, false, 0, 0, "C0" },        { 0, false, 0, 7, "C7" },         { 11, false, 0, 4, "B4" },
        { 2.3, true, 0, 4, "D4 +30ct" }, { 2.7, true, 0, 4, "D#4 -30ct" }, { 11.99, true, 0, 4, "C5 -1ct" },
        { 5.0, true, 0, 4, "F4" },
    };
    for (auto& c : cases)
        EXPECT_EQ (StepPitches::pitchToNoteName (c.pitch, c.microtonal, c.root, c.octave), c.expected) << c.pitch;
}

TEST (StepPitchNames, PitchesSnapToTheNearestIntervalTheLowerOnATie)
{
    const auto scales = getBuiltInScales();
    struct Case
    {
        const char* scale;
        int pitch, expected;
    };
    // Major holds 0, 2, 4, 5, 7, 9 and 11, so 1 lies as far from 0 as from 2 and goes down to 0. A
    // name that is not in the list leaves the pitch as it is.
    const Case cases[] = {
        { "Major", 1, 0 },
        { "Major", 3, 2 },
        { "Major", 6, 5 },
        { "Major", 8, 7 },
        { "Major", 10, 9 },
        { "Major", 11, 11 },
        { "Pentatonic Minor", 9, 10 },
        { "Hirajoshi", 5, 3 },
        { "Chromatic", 6, 6 },
        { "Microtonal", 6, 6 },
        { "Free", 6, 6 },
        { "", 6, 6 },
        { "No Such Scale", 6, 6 },
    };
    for (auto& c : cases)
        EXPECT_EQ (StepPitches::quantizePitchToScale (c.pitch, c.scale, scales), c.expected) << c.scale << " " << c.pitch;
}

class StepPitchEdits : public InspectorFixture
{
protected:
    void SetUp() override
    {
        sequencer = addObject ("Steps", ObjectType::StepSequencer);
        sequencer.setProperty (TreeKeys::numSteps, 4, nullptr);
        sequencer.setProperty (TreeKeys::stepPitches, "1,3,6,10", nullptr);
        select (sequencer);
        // Cleared last, so that an undo in a test reaches that test's own edits and nothing from
        // the setup.
        undoManager.clearUndoHistory();
    }

    juce::String pitches() { return sequencer.getProperty (TreeKeys::stepPitches).toString(); }

    juce::ValueTree sequencer;
};

TEST_F (StepPitchEdits, ChoosingAScaleSnapsEveryStepAndMicrotonalWritesNothingMore)
{
    auto& scale = content().sequencer().scaleBox;
    const auto scaleBefore = sequencer.getProperty (TreeKeys::scaleName);
    click (content().sequencer().sequencerTriggerButton);
    choose (scale, 4); // Major
    EXPECT_EQ (sequencer.getProperty (TreeKeys::scaleName).toString(), "Major");
    EXPECT_EQ (pitches(), "0,2,5,9");
    // The scale and the steps it snapped are one step, apart from the click.
    EXPECT_EQ (undoManager.getUndoDescription(), "Change Property");
    undoManager.undo();
    EXPECT_EQ (pitches(), "1,3,6,10");
    EXPECT_EQ (sequencer.getProperty (TreeKeys::scaleName), scaleBefore);
    undoManager.redo();
    EXPECT_EQ (pitches(), "0,2,5,9");

    choose (scale, 1);
    EXPECT_EQ (sequencer.getProperty (TreeKeys::scaleName).toString(), "Microtonal");
    EXPECT_EQ (pitches(), "0,2,5,9");
    EXPECT_DOUBLE_EQ (content().sequencer().pitchSliders[0]->getMaximum(), 11.99);

    // A pitch moved under microtonal is written with two decimals.
    auto& first = *content().sequencer().pitchSliders[0];
    // One moved slider rewrites the whole list, so the untouched 2, 5 and 9 gain decimals too.
    drag (first, 2.5);
    EXPECT_EQ (pitches(), "2.50,2.00,5.00,9.00");

    // Back to whole steps: the sliders round, the stored pitches stay until one moves.
    choose (scale, 3);
    EXPECT_EQ (sequencer.getProperty (TreeKeys::scaleName).toString(), "Chromatic");
    EXPECT_EQ (first.getValue(), 3.0);
    EXPECT_EQ (pitches(), "2.50,2.00,5.00,9.00");
    inspector->refreshFromObject();
    // Choosing 3 stored Chromatic, yet a refresh selects 2 for that name: the id shown need not be
    // the id chosen.
    EXPECT_EQ (scale.getSelectedId(), 2);
}

TEST_F (StepPitchEdits, AMovedPitchSnapsBackIntoTheScale)
{
    sequencer.setProperty (TreeKeys::scaleName, "Major", nullptr);
    inspector->refreshFromObject();
    drag (*content().sequencer().pitchSliders[1], 8);
    EXPECT_EQ (content().sequencer().pitchSliders[1]->getValue(), 7.0);
    // 8 is midway between 7 and 9 and drops to 7. The pitches 1, 6 and 10 are outside Major as
    // well but stay as stored, because a drag snaps just the step it moves.
    EXPECT_EQ (pitches(), "1,7,6,10");
    EXPECT_EQ (undoManager.getUndoDescription(), "Adjust Parameter");
}

TEST_F (StepPitchEdits, RootAndOctaveRenameTheSteps)
{
    click (content().sequencer().sequencerTriggerButton);
    choose (content().sequencer().rootBox, 10);
    // Ids start at 1, since 0 means no selection in a juce::ComboBox: id 10 stores root 9, and id
    // 1 below stores octave 0.
    EXPECT_EQ (sequencer.getProperty (TreeKeys::rootNote), juce::var (9));
    EXPECT_EQ (content().sequencer().pitchSliders[1]->getTextFromValue (0), "A4");
    EXPECT_EQ (content().sequencer().pitchSliders[1]->getTextFromValue (3), "C5");
    choose (content().sequencer().octaveBox, 1);
    EXPECT_EQ (sequencer.getProperty (TreeKeys::seqOctaveTranspose), juce::var (0));
    EXPECT_EQ (content().sequencer().pitchSliders[0]->getTextFromValue (0), "A0");
    // Chromatic: the root snaps nothing.
    EXPECT_EQ (pitches(), "1,3,6,10");
}

TEST_F (StepPitchEdits, MicrotonalPitchesKeepTheirCentsWhenShownAgainAndWhenAnotherStepMoves)
{
    // As a saved session holds it: root A, so pitch 3 is C5.
    sequencer.setProperty (TreeKeys::scaleName, "Microtonal", nullptr);
    sequencer.setProperty (TreeKeys::rootNote, 9, nullptr);
    sequencer.setProperty (TreeKeys::stepPitches, "7.00,5.00,2.66,3.66", nullptr);
    auto chromatic = addObject ("Chromatic", ObjectType::StepSequencer);
    selection.clear();
    makeInspector(); // as after opening the session: the sliders have shown nothing yet

    auto expectCents = [this] (const char* when)
    {
        auto& third = *content().sequencer().pitchSliders[2];
        auto& fourth = *content().sequencer().pitchSliders[3];
        EXPECT_NEAR (third.getValue(), 2.66, 1.0e-9) << when;
        // 9 + 2.66 = 11.66, which is nearest to 12: C5 less 34 cents.
        EXPECT_EQ (third.getTextFromValue (third.getValue()), "C5 -34ct") << when;
        EXPECT_NEAR (fourth.getValue(), 3.66, 1.0e-9) << when;
        EXPECT_EQ (fourth.getTextFromValue (fourth.getValue()), "C#5 -34ct") << when;
    };

    select (sequencer);
    expectCents ("first showing");
    select (chromatic);
    // If this whole-step interval were still in force when the microtonal pitches are set again,
    // 2.66 would be rounded to 3.
    EXPECT_EQ (content().sequencer().pitchSliders[2]->getInterval(), 1.0);
    select (sequencer);
    expectCents ("after a chromatic sequencer");

    // Moving another step writes the fractions back as they were.
    undoManager.clearUndoHistory();
    drag (*content().sequencer().pitchSliders[1], 4.25);
    EXPECT_EQ (pitches(), "7.00,4.25,2.66,3.66");
}

TEST_F (StepPitchEdits, AnOldFreeScaleShowsAsChromaticAndStaysAsStored)
{
    sequencer.setProperty (TreeKeys::scaleName, "Free", nullptr);
    inspector->refreshFromObject();
    // The refresh must select the item without acting on it as a user's choice, or Chromatic would
    // be stored over Free.
    EXPECT_EQ (content().sequencer().scaleBox.getSelectedId(), 2);
    EXPECT_EQ (sequencer.getProperty (TreeKeys::scaleName).toString(), "Free");
    EXPECT_FALSE (undoManager.canUndo());
}
} // namespace
