/*
 * Checks which sections the inspector's page shows for a given selection, what their widgets hold
 * and where they are laid out. The tests share one pattern: put objects into the composition, move
 * the selection or the output mode, then read the widgets back through `content()`. Most property
 * writes in the setup pass a null undo manager, so they reach the tree without becoming undo
 * steps. Selecting can only show what the tree already holds, so properties are written or removed
 * before `select()`, or the form is refreshed by hand afterwards.
 */
#include "InspectorFixture.h"

namespace
{
using S = InspectorSection;
using Sections = std::vector<InspectorSection>;

class ObjectInspectorForms : public InspectorFixture
{
protected:
    // Where a control of a section sits on the page.
    juce::Rectangle<int> boundsInContent (juce::Component& control)
    {
        // A component's bounds are relative to its parent, so the parent is the source of the
        // conversion. Passing the control itself would count its own offset twice.
        return content().getLocalArea (control.getParentComponent(), control.getBounds());
    }

    // The page's rows: its own children and those of its sections.
    static std::vector<juce::Component*> allChildren (InspectorContent& page)
    {
        std::vector<juce::Component*> found;
        for (auto* child : page.getChildren())
        {
            found.push_back (child);
            // Goes one level down, and only into these two component types. Rows inside another
            // kind of container would not be collected, so the size check in the layout test would
            // miss them.
            if (dynamic_cast<SectionComponent*> (child) != nullptr || dynamic_cast<SpaceBackgroundSection*> (child) != nullptr)
                for (auto* row : child->getChildren())
                    found.push_back (row);
        }
        return found;
    }
};

TEST_F (ObjectInspectorForms, ANewInspectorShowsTheSpaceFormOfTheCurrentSpace)
{
    EXPECT_TRUE (inspector->isShowingSpaceForm());
    EXPECT_TRUE (shownSections().empty());
    // Id 0 is how a JUCE combo box says that nothing is chosen, and it then draws the placeholder
    // text checked next.
    EXPECT_EQ (inspector->getObjectSelector().getSelectedId(), 0);
    EXPECT_EQ (inspector->getObjectSelector().getTextWhenNothingSelected(), "Select Object...");
    EXPECT_TRUE (inspector->getPropertiesTab().selected);
    EXPECT_FALSE (inspector->getEffectsTab().selected);
    EXPECT_TRUE (content().spaceBackground().opacitySlider.isVisible());
    // The slider works in percent while the tree stores a fraction: the 0.25 written further down
    // is shown as 25.0.
    EXPECT_EQ (content().spaceBackground().opacitySlider.getValue(), 50.0);
    EXPECT_EQ (content().spaceBackground().imageLabel.getText(), "No image");
    EXPECT_FALSE (content().deleteButton.isVisible());

    // Another Space becomes current: its own background is shown.
    auto second = createDefaultSpace ("Space 2", juce::Colours::red);
    second.setProperty (TreeKeys::backgroundOpacity, 0.25, nullptr);
    second.setProperty (TreeKeys::backgroundImage, "/pictures/stage.png", nullptr);
    second.setProperty (TreeKeys::backgroundFitMode, (int) BackgroundFitMode::Fit, nullptr);
    // The index -1 puts the Space after the existing one, which is why index 1 makes it current on
    // the next line.
    composition.insertSpace (second, -1);
    composition.setCurrentSpaceIndex (1);
    // The selection is empty before and after, so the callback is called directly to make the form
    // load the new Space.
    inspector->selectionChanged();
    EXPECT_EQ (content().spaceBackground().opacitySlider.getValue(), 25.0);
    EXPECT_EQ (content().spaceBackground().imageLabel.getText(), "stage.png");
    EXPECT_EQ (content().spaceBackground().fitModeBox.getSelectedId(), 3);
}

// One inspector goes through all the forms in turn, so each row of the table also proves that the
// sections of the row before are gone. The vectors are compared element by element, which makes
// the order of the sections part of the check.
TEST_F (ObjectInspectorForms, EachSelectionShowsItsSectionsWithTheirDefaultCollapsedStates)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    auto cloud = addObject ("Cloud", ObjectType::Granular);
    auto path = addObject ("Route", ObjectType::Path);

    struct Case
    {
        juce::ValueTree object;
        Sections expected;
    };
    // The three sounding types differ only in their third section. The path has no position
    // section because none of its points is selected.
    const Case cases[] = {
        { looper, { S::position, S::level, S::sound, S::path, S::spatial, S::visualization, S::midiOutput } },
        { sequencer, { S::position, S::level, S::sequencer, S::path, S::spatial, S::visualization, S::midiOutput } },
        { cloud, { S::position, S::level, S::grainCloud, S::path, S::spatial, S::visualization, S::midiOutput } },
        { path, { S::pathPoints, S::visualization } },
    };
    for (auto& c : cases)
    {
        select (c.object);
        SCOPED_TRACE (c.object.getProperty (TreeKeys::name).toString().toStdString());
        EXPECT_EQ (shownSections(), c.expected);
        // Equality of two ValueTrees means the same underlying node, so a copy with the same
        // contents would fail here.
        EXPECT_EQ (inspector->getShownObject(), c.object);
        EXPECT_TRUE (content().nameEditor.isVisible());
        EXPECT_EQ (content().nameEditor.getText(), c.object.getProperty (TreeKeys::name).toString());
        EXPECT_TRUE (content().deleteButton.isVisible());
        EXPECT_EQ (inspector->getObjectSelector().getText(), c.object.getProperty (TreeKeys::name).toString());
    }

    // The path's form is the one on show now, so most of these headers belong to hidden sections.
    // They can still be asked for their state, even `audio3d`, which no form in this test has
    // shown.
    for (auto section : { S::position, S::level, S::sound, S::sequencer, S::grainCloud, S::pathPoints })
        EXPECT_FALSE (content().header (section).collapsed);
    for (auto section : { S::path, S::spatial, S::visualization, S::audio3d, S::midiOutput })
        EXPECT_TRUE (content().header (section).collapsed);

    // Several objects: the name row gives way to a title, and only what acts on all is shown.
    selection.setSelection ({ uuidOf (looper), uuidOf (cloud) });
    EXPECT_TRUE (inspector->isShowingMultiSelection());
    // Sound and grain cloud drop out because each belongs to only one of the two objects, and the
    // path section goes although both have it.
    EXPECT_EQ (shownSections(), (Sections{ S::position, S::level, S::spatial, S::visualization, S::midiOutput }));
    EXPECT_TRUE (content().multiTitle.isVisible());
    EXPECT_EQ (content().multiTitle.getText(), "(2 selected)");
    EXPECT_FALSE (content().nameEditor.isVisible());
    EXPECT_EQ (inspector->getObjectSelector().getSelectedId(), 0);

    selection.clear();
    EXPECT_TRUE (inspector->isShowingSpaceForm());
    EXPECT_TRUE (shownSections().empty());
}

// Showing a form only reads: choosing what to show, in any order and with
// stored values a new object would not have, leaves the document as it was and
// the undo history empty.
TEST_F (ObjectInspectorForms, ShowingAnyFormChangesNothingInTheDocument)
{
    // Set before anything is selected, so that the 3D audio section takes part in the loading as
    // well.
    composition.setOutputMode ((int) OutputMode::Binaural);
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    auto cloud = addObject ("Cloud", ObjectType::Granular);
    auto path = addObject ("Route", ObjectType::Path);
    sequencer.setProperty (TreeKeys::scaleName, "Free", nullptr); // an older file's name of Chromatic
    sequencer.setProperty (TreeKeys::stepPitches, "0,13,-2", nullptr);
    sequencer.removeProperty (TreeKeys::numSteps, nullptr);
    // MIDI controller numbers run from 0 to 127. Loading a value below that range must not write a
    // corrected one back.
    looper.setProperty (TreeKeys::midiOutCCZ, -5, nullptr);
    cloud.setProperty (TreeKeys::grainEnvelope, 9, nullptr);
    // With these properties gone the form has to fall back on defaults, and it must do so without
    // storing them.
    for (auto* key : { &TreeKeys::gain, &TreeKeys::looping, &TreeKeys::pathDirection })
        looper.removeProperty (*key, nullptr);
    // Drops whatever the setup left in the history, so that `canUndo()` at the end can only be
    // true because a form was shown.
    undoManager.clearUndoHistory();
    // `createCopy()` is deep. Keeping the tree itself would compare it with itself and pass
    // whatever happened.
    const auto before = composition.getTree().createCopy();

    // The sequencer comes twice, the second time straight after the path, so its form is loaded
    // again over that of another type.
    for (auto& object : { looper, sequencer, cloud, path, sequencer })
    {
        SCOPED_TRACE (object.getProperty (TreeKeys::name).toString());
        select (object);
        EXPECT_EQ (inspector->getShownObject(), object);
    }
    selection.setSelection ({ uuidOf (looper), uuidOf (sequencer), uuidOf (path) });
    ASSERT_TRUE (inspector->isShowingMultiSelection());
    selection.clear();
    ASSERT_TRUE (inspector->isShowingSpaceForm());
    // Refreshes may still be waiting at this point. They have to run before the comparison, or a
    // write made by one of them would go unseen.
    inspector->flushPendingRefreshes();

    // Both checks are needed: a write without an undo manager would leave the history empty, and a
    // change that was taken back would leave the tree equal.
    EXPECT_TRUE (composition.getTree().isEquivalentTo (before));
    EXPECT_FALSE (undoManager.canUndo());
}

// After each switch of the output mode the form is checked at once, with no messages delivered in
// between, so it has to follow within `setOutputMode()` while the same objects stay selected.
TEST_F (ObjectInspectorForms, BinauralOutputShowsThe3DAudioSectionBelowVisualization)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    EXPECT_FALSE (content().isSectionShown (S::audio3d));

    composition.setOutputMode ((int) OutputMode::Binaural);
    ASSERT_TRUE (content().isSectionShown (S::audio3d));
    EXPECT_TRUE (content().header (S::audio3d).collapsed);
    // The heights are compared in page coordinates, since a header's own position only says where
    // it is within its parent.
    EXPECT_GT (boundsInContent (content().header (S::audio3d)).getY(),
               boundsInContent (content().header (S::visualization)).getY());
    EXPECT_LT (boundsInContent (content().header (S::audio3d)).getY(), boundsInContent (content().header (S::midiOutput)).getY());

    // A path makes no sound: no 3D AUDIO, also when binaural is switched off and on.
    auto path = addObject ("Route", ObjectType::Path);
    select (path);
    EXPECT_FALSE (content().isSectionShown (S::audio3d));
    composition.setOutputMode ((int) OutputMode::Stereo);
    composition.setOutputMode ((int) OutputMode::Binaural);
    EXPECT_FALSE (content().isSectionShown (S::audio3d));

    // Several objects keep it while binaural output is on, whenever it was switched.
    selection.setSelection ({ uuidOf (looper), uuidOf (path) });
    EXPECT_TRUE (content().isSectionShown (S::audio3d));
    composition.setOutputMode ((int) OutputMode::Stereo);
    EXPECT_FALSE (content().isSectionShown (S::audio3d));
    composition.setOutputMode ((int) OutputMode::Binaural);
    EXPECT_TRUE (content().isSectionShown (S::audio3d));
    composition.setOutputMode ((int) OutputMode::Stereo);
    EXPECT_FALSE (content().isSectionShown (S::audio3d));
}

TEST_F (ObjectInspectorForms, APathShowsTheSelectedPointsPositionAndItsPointCount)
{
    auto path = addObject ("Route", ObjectType::Path);
    // The wrapper refers to the same node as `path`, so points appended through it land in the
    // object that the inspector shows.
    SpaceObject wrapper (path);
    wrapper.appendPathPoint (0.1f, 0.2f, 0.3f, nullptr);
    select (path);
    EXPECT_EQ (content().pathPoints().pointsLabel.getText(), "1 point");
    EXPECT_FALSE (content().isSectionShown (S::position));

    wrapper.appendPathPoint (0.4f, 0.5f, 0.6f, nullptr);
    wrapper.appendPathPoint (0.7f, 0.8f, 0.9f, nullptr);
    // Point indices start at 0 while the title counts from 1: index 2 is the point at 0.7, 0.8,
    // 0.9 and reads "POINT 3 POSITION".
    selection.setSelectedPathPoint (2);
    ASSERT_TRUE (content().isSectionShown (S::position));
    EXPECT_EQ (content().header (S::position).title, "POINT 3 POSITION");
    // The coordinates were given as floats, and 0.7f differs from the double 0.7 by about 1e-8, so
    // an exact comparison would fail.
    EXPECT_NEAR (content().position().xSlider.getValue(), 0.7, 1e-6);
    EXPECT_NEAR (content().position().ySlider.getValue(), 0.8, 1e-6);
    EXPECT_NEAR (content().position().zSlider.getValue(), 0.9, 1e-6);
    EXPECT_EQ (content().pathPoints().pointsLabel.getText(), "3 points");

    // A point index past the end: the path form without POSITION.
    selection.setSelectedPathPoint (7);
    EXPECT_FALSE (content().isSectionShown (S::position));
}

TEST_F (ObjectInspectorForms, ValuesAreLoadedFromTheTreeWithDefaultsForWhatIsAbsent)
{
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    sequencer.removeProperty (TreeKeys::numSteps, nullptr);
    // The pattern is shorter than the step count. Steps 0 and 2 are on, 1 and 3 are off, and steps
    // 4 to 15 have no character and must read as off.
    sequencer.setProperty (TreeKeys::stepPattern, "1010", nullptr);
    sequencer.setProperty (TreeKeys::midiOutCCY, 7, nullptr);
    sequencer.setProperty (TreeKeys::seqLoopMode, (int) SequencerLoopMode::Random, nullptr);
    select (sequencer);

    EXPECT_EQ (content().sequencer().stepsSlider.getValue(), 16.0);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE (content().sequencer().stepButtons[i]->isVisible()) << i;
        EXPECT_EQ (content().sequencer().stepButtons[i]->getToggleState(), i == 0 || i == 2) << i;
    }
    // Only Y was given a controller in this test, so X stays on the first id of its box.
    EXPECT_EQ (content().midiOutput().ccXBox.getSelectedId(), 1);
    EXPECT_EQ (content().midiOutput().ccYBox.getText(), "CC 7");
    EXPECT_EQ (content().sequencer().loopModeBox.getText(), "Random");
    EXPECT_EQ (content().sequencer().sequencerSampleLabel.getText(), "No sample loaded");
    EXPECT_EQ (content().midiOutput().deviceBox.getText(), "None");

    // The empty name is deliberate: the object selector must show "Untitled" in its place.
    auto looper = addObject ("", ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::audioFile, "/sounds/drums/kick.wav", nullptr);
    looper.setProperty (TreeKeys::gain, 0.25, nullptr);
    select (looper);
    EXPECT_EQ (content().sound().soundFileLabel.getText(), "kick.wav");
    EXPECT_EQ (content().level().gainSlider.getValue(), 0.25);
    EXPECT_EQ (inspector->getObjectSelector().getText(), "Untitled");
}

TEST_F (ObjectInspectorForms, FollowListsTheSpacesPathsByNameOrUuid)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    auto named = addObject ("Circle", ObjectType::Path);
    auto unnamed = addObject ("", ObjectType::Path);
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (unnamed), nullptr);
    select (looper);

    auto& follow = content().path().followBox;
    ASSERT_EQ (follow.getNumItems(), 3);
    EXPECT_EQ (follow.getItemText (0), "(None)");
    EXPECT_EQ (follow.getItemText (1), "Circle");
    EXPECT_EQ (follow.getItemText (2), uuidOf (unnamed));
    // Ids are one above the item's position: "(None)" is 1, "Circle" is 2 and the unnamed path is
    // 3. The choices below use these ids.
    EXPECT_EQ (follow.getSelectedId(), 3);

    choose (follow, 2);
    EXPECT_EQ (looper.getProperty (TreeKeys::linkedPathUUID).toString(), uuidOf (named));
    choose (follow, 1);
    // `toString()` gives an empty string for an absent property too, so this accepts both ways of
    // storing no link.
    EXPECT_EQ (looper.getProperty (TreeKeys::linkedPathUUID).toString(), "");

    // A link to a path that is gone leaves the combo without a choice.
    looper.setProperty (TreeKeys::linkedPathUUID, "no-such-path", nullptr);
    // The link was changed directly in the tree, so the form is told to read it again.
    inspector->refreshFromObject();
    // Id 0 is no choice at all, which differs from id 1, the "(None)" entry.
    EXPECT_EQ (follow.getSelectedId(), 0);
}

TEST_F (ObjectInspectorForms, AnAddedObjectRestoresTheDefaultCollapsedStatesOnTheNextSelection)
{
    auto first = addObject ("One", ObjectType::WaveLooper);
    auto second = addObject ("Two", ObjectType::WaveLooper);
    // Whatever the two additions posted is handled before a header is touched, so that it cannot
    // interfere with the collapsed state set below.
    deliverMessages();
    select (first);

    // The user's choice holds from object to object...
    content().header (S::level).collapsed = true;
    // The flag and the callback together stand in for a click on the header: the flag holds the
    // new state and the callback announces it.
    content().header (S::level).onToggle();
    EXPECT_TRUE (content().header (S::level).collapsed);
    select (second);
    EXPECT_TRUE (content().header (S::level).collapsed);

    // ...until an object is added.
    auto third = addObject ("Three", ObjectType::WaveLooper);
    // No messages are delivered between adding and selecting, so the reset has to be in force by
    // the time of this selection.
    select (third);
    EXPECT_FALSE (content().header (S::level).collapsed);
}

TEST_F (ObjectInspectorForms, AnObjectOfAnotherSpaceGivesTheSpaceForm)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    composition.insertSpace (createDefaultSpace ("Space 2", juce::Colours::red), -1);
    composition.setCurrentSpaceIndex (1);
    // The looper still exists in the composition, but in the first Space, so its uuid must not be
    // found in the current one.
    select (looper);
    EXPECT_TRUE (inspector->isShowingSpaceForm());
    EXPECT_FALSE (inspector->getShownObject().isValid());
}

TEST_F (ObjectInspectorForms, LayoutAt280PixelsKeepsRowsInsideTheContent)
{
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    select (sequencer);
    auto& viewport = inspector->getViewport();
    EXPECT_EQ (viewport.getX(), 8);
    // The panel is 280 wide with a margin of 8 on either side, which leaves 264.
    EXPECT_EQ (viewport.getWidth(), 264);
    const auto cw = content().getWidth();
    // The content gives up at most 14 pixels to the scroll bar: a bar of 10 leaves 254, one of 18
    // still leaves 250.
    EXPECT_EQ (cw, juce::jmax (264 - viewport.getScrollBarThickness(), 264 - 14));

    EXPECT_EQ (inspector->getPropertiesTab().getBounds(), juce::Rectangle<int> (8, 42, 132, 28));
    // The two tabs halve the 264 pixels, so the second starts at 8 + 132 = 140.
    EXPECT_EQ (inspector->getEffectsTab().getBounds(), juce::Rectangle<int> (140, 42, 132, 28));
    EXPECT_EQ (content().nameEditor.getBounds(), juce::Rectangle<int> (60, 0, cw - 60, 28));
    // The name row takes 28 pixels and a gap of 14 follows, hence 42. The header ends at 62, and
    // the first row starts 2 pixels below it, at 64.
    EXPECT_EQ (boundsInContent (content().header (S::position)), juce::Rectangle<int> (0, 42, cw, 20));
    EXPECT_EQ (boundsInContent (content().position().xSlider), juce::Rectangle<int> (70, 64, cw - 70, 28));
    EXPECT_EQ (boundsInContent (*content().labelFor (content().position().xSlider)), juce::Rectangle<int> (0, 64, 70, 28));

    // Eight steps take one row of buttons and of pitch sliders; nine take two,
    // and what follows moves down by one row of each.
    const auto bw = cw / 8;
    // Remembered while the sequencer still has its initial eight steps, as the reference for the
    // shift measured below.
    const auto loopModeAtEight = content().sequencer().loopModeBox.getY();
    EXPECT_EQ (boundsInContent (*content().sequencer().stepButtons[7]).getX(), 7 * bw);
    EXPECT_FALSE (content().sequencer().stepButtons[8]->isVisible());
    // Changed through the slider as a user would, so the new row has to appear without the test
    // asking for a layout.
    drag (content().sequencer().stepsSlider, 9);
    EXPECT_TRUE (content().sequencer().stepButtons[8]->isVisible());
    // Both buttons have the same parent, so their own y positions can be compared directly.
    EXPECT_EQ (content().sequencer().stepButtons[8]->getY(), content().sequencer().stepButtons[0]->getY() + 28);
    EXPECT_EQ (content().sequencer().pitchSliders[8]->getY(), content().sequencer().pitchSliders[0]->getY() + 60);
    // A row of buttons is 28 high and a row of pitch sliders 60, so the box moves down by 88.
    EXPECT_EQ (content().sequencer().loopModeBox.getY(), loopModeAtEight + 28 + 60);

    // A panel narrower than a label: labels take the row, controls nothing, no negative sizes.
    inspector->setSize (60, 400);
    // With the margins of 8 taken off, 44 of the 60 pixels remain. Subtracting the label column of
    // 70 would give a control a width of -26 unless the layout stops at zero.
    for (auto* child : allChildren (content()))
    {
        EXPECT_GE (child->getWidth(), 0);
        EXPECT_GE (child->getHeight(), 0);
    }
}
} // namespace
