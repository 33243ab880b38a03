/*
 * Walks through the menu that a right-click on a parameter slider opens, and through what each
 * choice does to the object, the slider, its label and the undo history. `rightClick()` returns
 * the menu as lines of text with their ids, `presenter.choose()` answers the menu opened last, and
 * the presenter keeps the callouts that a choice opens. Axis bindings and LFOs are child nodes of
 * the object, gravity is a property of it, and controller mappings are made and looked up through
 * `midi`. Labels and enabled states may follow only after `deliverMessages()`, so tests that
 * change the model directly call it before reading them.
 */
#include "ModulationFixture.h"

#include "app/KivrenLookAndFeel.h"
#include "inspector/ParameterMenu.h"
#include "inspector/widgets/ParameterLabel.h"
#include "model/ModulationEdits.h"

namespace
{
using ParameterMenuWalk = ModulationFixture;

// Returns the first direct child that matches, or an invalid tree if there is none. Values are
// compared as text, so a number would match its printed form. `indexOf()` gives -1 for an invalid
// result, which matters where menu ids are computed from it.
juce::ValueTree childWith (const juce::ValueTree& object, const juce::Identifier& type, const juce::Identifier& property,
                           const juce::String& value)
{
    for (const auto& child : object)
        if (child.hasType (type) && child[property].toString() == value)
            return child;
    return {};
}

// Counts direct children only; nodes nested deeper, such as those within a chain, are not looked
// at.
int countChildren (const juce::ValueTree& object, const juce::Identifier& type)
{
    int n = 0;
    for (const auto& child : object)
        n += child.hasType (type) ? 1 : 0;
    return n;
}

TEST_F (ParameterMenuWalk, APlainParameterOffersBindingLearnLfoAndGravity)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    // Clears the setup's steps, so the undo descriptions read below come from the menu choices.
    undoManager.clearUndoHistory();
    auto& gain = content().level().gainSlider;

    // In each line the number after # is the item's id, and indented lines belong to the submenu
    // above them. Off is ticked although a new object has no gravity property, so absent counts as
    // off.
    EXPECT_EQ (rightClick (gain), juce::StringArray ({ "Map to Axis X #10", "Map to Axis Y #11", "Map to Axis Z #12", "---",
                                                       "MIDI Learn... #1", "---", "Add LFO... #4", "---", "Gravity >",
                                                       "  Off #50 (ticked)", "  Attract (+) #51", "  Repel (-) #52" }));
    EXPECT_EQ (presenter.lastTarget, &gain);

    // Each item, with what it leaves behind.
    pick (gain, ParameterMenuId::MapAxisX);
    // Axes are numbered 0 for X, 1 for Y and 2 for Z, and -1 means that the parameter is not
    // bound.
    EXPECT_EQ (ModulationEdits::boundAxisOf (looper, TreeKeys::gain), 0);
    EXPECT_EQ (labelOf (gain), "Gain [X]:");
    EXPECT_FALSE (gain.isEnabled());
    EXPECT_EQ (gain.findColour (juce::Slider::thumbColourId), juce::Colour (0xff666666));
    EXPECT_EQ (undoManager.getUndoDescription(), "Map to Axis");
    undoManager.undo();
    // The undo changes the tree; the label and the slider are read only after the messages it
    // posted have been handled.
    deliverMessages();
    EXPECT_EQ (ModulationEdits::boundAxisOf (looper, TreeKeys::gain), -1);
    EXPECT_EQ (labelOf (gain), "Gain:");
    EXPECT_TRUE (gain.isEnabled());
    // The grey has to be removed and not merely painted over with another colour, so that the
    // thumb takes its colour from the look and feel again.
    EXPECT_FALSE (gain.isColourSpecified (juce::Slider::thumbColourId));

    pick (gain, ParameterMenuId::GravityAttract);
    // Attract is stored as 1 and Repel as -1, in a property that belongs to this one parameter.
    EXPECT_EQ (looper[TreeKeys::gravRecvGain], juce::var (1));
    EXPECT_EQ (undoManager.getUndoDescription(), "Set Gravity");
    EXPECT_TRUE (rightClick (gain).contains ("  Attract (+) #51 (ticked)"));
    presenter.choose (ParameterMenuId::GravityRepel);
    EXPECT_EQ (looper[TreeKeys::gravRecvGain], juce::var (-1));
    // Answers with 0, which is what a dismissed menu returns.
    presenter.choose (0);

    pick (gain, ParameterMenuId::AddLfo);
    // An LFO names its parameter in its target property, so that is how the new node is found.
    const auto lfo = childWith (looper, TreeKeys::lfo, TreeKeys::lfoTarget, "gain");
    ASSERT_TRUE (lfo.isValid());
    EXPECT_EQ (lfo[TreeKeys::lfoRate], juce::var (1.0));
    EXPECT_EQ (lfo[TreeKeys::lfoDepth], juce::var (0.5));
    EXPECT_EQ (lfo[TreeKeys::lfoShape], juce::var (0));
    EXPECT_EQ (lfo[TreeKeys::lfoPhase], juce::var (0.0));
    EXPECT_EQ (undoManager.getUndoDescription(), "Add LFO");
    auto* editor = presenter.lastCallout<LFOEditorCallout>();
    ASSERT_NE (editor, nullptr) << "the editor opens at once";
    // The same node, not a copy: what the editor changes must reach the object itself.
    EXPECT_EQ (editor->getNode(), lfo);
    EXPECT_EQ (presenter.lastArea, gain.getScreenBounds());

    pick (gain, ParameterMenuId::MidiLearn);
    auto* popover = presenter.lastCallout<MidiCCMappingPopover>();
    ASSERT_NE (popover, nullptr);
    EXPECT_EQ (popover->getTitle().getText(), "MIDI CC: gain");
    EXPECT_EQ (popover->getStatus().getText(), "Not mapped");

    // A dismissed menu changes nothing.
    const auto before = looper.createCopy();
    // Counts the actions as well as comparing the tree, since an action can be recorded and still
    // leave the tree equal.
    const auto steps = undoManager.getNumActionsInCurrentTransaction();
    pick (gain, 0);
    EXPECT_TRUE (looper.isEquivalentTo (before));
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), steps);
}

TEST_F (ParameterMenuWalk, ABoundParameterMovesOrLosesItsBinding)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    // Bound before the object is selected, so the label and the greyed slider must come from
    // loading the form and not from a menu choice.
    SpaceObject (looper).setAxisBinding (TreeKeys::gain, 0, nullptr);
    select (looper);
    deliverMessages();
    auto& gain = content().level().gainSlider;
    EXPECT_EQ (labelOf (gain), "Gain [X]:");
    EXPECT_FALSE (gain.isEnabled());

    const auto menu = rightClick (gain);
    EXPECT_EQ (menu[0], "Map to Axis X #10 (ticked)");
    // The Unmap item directly follows the three axis items, in the place where an unbound
    // parameter has the separator.
    EXPECT_EQ (menu[3], "Unmap from Axis #13");

    // Another axis moves the binding: exactly one, on Y.
    presenter.choose (ParameterMenuId::MapAxisY);
    // The looper has six bindings besides the one for gain. Moving that one gives 7 - 6 = 1, while
    // adding a second instead of moving it would give 2.
    EXPECT_EQ (countChildren (looper, TreeKeys::axisBinding) - 6, 1);
    EXPECT_EQ (ModulationEdits::boundAxisOf (looper, TreeKeys::gain), 1);
    EXPECT_EQ (labelOf (gain), "Gain [Y]:");

    // The ticked axis takes it away, and the slider shows the stored gain again.
    looper.setProperty (TreeKeys::gain, 0.7, nullptr);
    // Puts a value on the slider that is not stored. Only a reload from the tree can bring back
    // the 0.7 checked below.
    gain.setValue (1.9, juce::dontSendNotification);
    pick (gain, ParameterMenuId::MapAxisY);
    EXPECT_EQ (ModulationEdits::boundAxisOf (looper, TreeKeys::gain), -1);
    EXPECT_EQ (undoManager.getUndoDescription(), "Unmap from Axis");
    EXPECT_TRUE (gain.isEnabled());
    EXPECT_DOUBLE_EQ (gain.getValue(), 0.7);
    EXPECT_EQ (rightClick (gain)[3], "---") << "no Unmap item while unbound";
    // Answers the menu opened by the line above. The binding made here is then taken away through
    // the Unmap item, the second way to the same result.
    presenter.choose (ParameterMenuId::MapAxisZ);
    pick (gain, ParameterMenuId::UnmapAxis);
    EXPECT_EQ (ModulationEdits::boundAxisOf (looper, TreeKeys::gain), -1);

    // A position slider lists what its axis drives; choosing one unbinds it.
    auto& x = content().position().xSlider;
    // A destination's id is 100 plus the binding's index among the object's children, so a binding
    // at index 2 would be #102. Indices shift when children come or go, so the id is worked out
    // afresh at each use.
    auto destinationId = [&] (const char* key)
    { return juce::String (100 + looper.indexOf (childWith (looper, TreeKeys::axisBinding, TreeKeys::bindParam, key))); };
    juce::StringArray expected ({ "View X Destinations >" });
    expected.add ("  spatialPan #" + destinationId ("spatialPan"));
    expected.add ("  ambiAzimuth #" + destinationId ("ambiAzimuth"));
    expected.addArray (juce::StringArray ({ "---", "MIDI Learn... #1", "---", "Add LFO... #4", "---", "Gravity >",
                                            "  Off #50 (ticked)", "  Attract (+) #51", "  Repel (-) #52" }));
    // The destinations take the place of the Map items, because a position slider is itself the
    // source that an axis binding reads.
    EXPECT_EQ (rightClick (x), expected);
    // The azimuth slider is in the 3D audio section, which is shown only for binaural output.
    composition.setOutputMode ((int) OutputMode::Binaural);
    deliverMessages();
    auto& azimuth = content().audio3d().azimuthSlider;
    EXPECT_FALSE (azimuth.isEnabled());
    EXPECT_EQ (labelOf (azimuth), "Azimuth [X]:");
    // Still answers the X menu opened before the output mode changed, with the index looked up
    // again at this moment.
    presenter.choose (100 + looper.indexOf (childWith (looper, TreeKeys::axisBinding, TreeKeys::bindParam, "ambiAzimuth")));
    EXPECT_TRUE (azimuth.isEnabled());
    EXPECT_EQ (labelOf (azimuth), "Azimuth:");
    EXPECT_EQ (ModulationEdits::boundAxisOf (looper, TreeKeys::spatialPan), 0) << "the other destination stays";

    // An index that no longer holds a binding does nothing.
    const auto before = looper.createCopy();
    rightClick (x);
    // This index does exist but holds another kind of child, so checking the range alone would not
    // be enough. The next line tries an index far past the end.
    presenter.choose (100 + looper.indexOf (looper.getChildWithName (TreeKeys::fxChain)));
    presenter.choose (100 + 999);
    EXPECT_TRUE (looper.isEquivalentTo (before));

    // With nothing on an axis there is one disabled line.
    for (int i = looper.getNumChildren(); --i >= 0;)
        if (looper.getChild (i).hasType (TreeKeys::axisBinding))
            looper.removeChild (i, nullptr);
    EXPECT_EQ (rightClick (content().position().zSlider)[1], "  No destinations #-1 (disabled)");
}

TEST_F (ParameterMenuWalk, AParameterWithAnLfoEditsOrRemovesIt)
{
    auto granular = addObject ("Cloud", ObjectType::Granular);
    // Built by hand with only a target and a shape. The editor has to open on it although rate,
    // depth and phase are absent.
    juce::ValueTree lfo (TreeKeys::lfo);
    lfo.setProperty (TreeKeys::lfoTarget, "grainDensity", nullptr);
    lfo.setProperty (TreeKeys::lfoShape, 3, nullptr);
    granular.appendChild (lfo, nullptr);
    select (granular);
    auto& density = content().grainCloud().grainDensitySlider;

    const auto menu = rightClick (density);
    EXPECT_TRUE (menu.contains ("Edit LFO... #2"));
    EXPECT_TRUE (menu.contains ("Remove LFO #3"));
    // Edit and Remove replace Add, so the menu does not offer a second LFO for the same parameter.
    EXPECT_FALSE (menu.contains ("Add LFO... #4"));

    presenter.choose (ParameterMenuId::EditLfo);
    auto* editor = presenter.lastCallout<LFOEditorCallout>();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getNode(), lfo);
    EXPECT_EQ (editor->getShapeBox().getText(), "Square");

    undoManager.clearUndoHistory();
    pick (density, ParameterMenuId::RemoveLfo);
    // The variable keeps the node alive after its removal, and an invalid parent shows that it has
    // left the object.
    EXPECT_FALSE (lfo.getParent().isValid());
    EXPECT_EQ (undoManager.getUndoDescription(), "Remove LFO");
    undoManager.undo();
    // The undo puts back the same node and not an equal one, so this variable has its parent
    // again.
    EXPECT_EQ (lfo.getParent(), granular);

    // Removed behind the menu's back: Edit opens nothing.
    rightClick (density);
    // The open menu was built while the LFO existed and still offers Edit, so the choice has to
    // look for the node again when it arrives.
    granular.removeChild (lfo, nullptr);
    const auto shown = presenter.callouts.size();
    presenter.choose (ParameterMenuId::EditLfo);
    EXPECT_EQ (presenter.callouts.size(), shown);
}

TEST_F (ParameterMenuWalk, AMappedParameterShowsItsControllerAndClearsIt)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    // The mapping is made under the object's uuid and the parameter's key before the object is
    // selected, so the label has to pick up a mapping that is already there.
    midi->setMapping (uuidOf (looper), TreeKeys::gain, 7, 2);
    select (looper);
    deliverMessages();
    auto& gain = content().level().gainSlider;
    EXPECT_EQ (labelOf (gain), "Gain CC:7:");

    // The line with the current controller is only a caption, which is why it is disabled and has
    // the id -1. Re-learn keeps the id of MIDI Learn, so both open the same popover.
    EXPECT_EQ (rightClick (gain), juce::StringArray ({ "Map to Axis X #10", "Map to Axis Y #11", "Map to Axis Z #12", "---",
                                                       "MIDI CC: 7 #-1 (disabled)", "Re-learn MIDI CC... #1",
                                                       "Clear MIDI CC #2000", "---", "Add LFO... #4", "---", "Gravity >",
                                                       "  Off #50 (ticked)", "  Attract (+) #51", "  Repel (-) #52" }));
    presenter.choose (ParameterMenuId::MidiLearn);
    auto* popover = presenter.lastCallout<MidiCCMappingPopover>();
    ASSERT_NE (popover, nullptr);
    EXPECT_EQ (popover->getStatus().getText(), "CC 7");

    // Bound and mapped together.
    pick (gain, ParameterMenuId::MapAxisZ);
    EXPECT_EQ (labelOf (gain), "Gain [Z] CC:7:");

    undoManager.clearUndoHistory();
    pick (gain, ParameterMenuId::ClearMidiCC);
    deliverMessages();
    EXPECT_EQ (midi->getMappedCC (uuidOf (looper), TreeKeys::gain), -1);
    // Only the controller goes. The axis binding made in between must survive, and so must its
    // part of the label.
    EXPECT_EQ (labelOf (gain), "Gain [Z]:");
    EXPECT_EQ (undoManager.getUndoDescription(), "Clear MIDI CC");
    const auto after = rightClick (gain);
    EXPECT_TRUE (after.contains ("MIDI Learn... #1"));
    EXPECT_FALSE (after.contains ("Clear MIDI CC #2000"));
}

TEST_F (ParameterMenuWalk, PathSpeedAndSpatialSlidersHaveNoGravityAndPathSpeedKeepsItsLabel)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    // The sections with these sliders start collapsed. Opening them by flag alone does not lay
    // them out, hence the call to `resized()`.
    content().header (InspectorSection::path).collapsed = false;
    content().header (InspectorSection::spatial).collapsed = false;
    inspector->resized();

    for (auto* slider : { &content().path().pathSpeedSlider, &content().spatial().panSlider, &content().spatial().filterSlider,
                          &content().spatial().volumeSlider })
    {
        const auto menu = rightClick (*slider);
        EXPECT_TRUE (menu.contains ("MIDI Learn... #1"));
        EXPECT_FALSE (menu.contains ("Gravity >")) << labelOf (*slider);
    }

    auto& speed = content().path().pathSpeedSlider;
    // Taken before the binding and compared after it. Where gain would turn into "Gain [X]:", this
    // label must stay the same although both the binding and the LFO are stored.
    const auto label = labelOf (speed);
    pick (speed, ParameterMenuId::MapAxisX);
    pick (speed, ParameterMenuId::AddLfo);
    EXPECT_EQ (ModulationEdits::boundAxisOf (looper, TreeKeys::pathSpeed), 0);
    EXPECT_TRUE (childWith (looper, TreeKeys::lfo, TreeKeys::lfoTarget, "pathSpeed").isValid());
    EXPECT_EQ (labelOf (speed), label);
}

TEST_F (ParameterMenuWalk, ABoundOrLearnedLabelShowsItsAxisAndControllerInFullInTheLabelColumn)
{
    // As the program draws labels.
    struct ScopedLook
    {
        ScopedLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        // The default has to be reset before `look` is destroyed, or JUCE would keep a pointer to
        // a dead object. A destructor's body runs before its members go, and it also runs when a
        // failed ASSERT leaves the test early.
        ~ScopedLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        KivrenLookAndFeel look;
    } scopedLook;

    auto cloud = addObject ("Cloud", ObjectType::Granular);
    select (cloud);
    // Opens every section, so that all the labels in the table are laid out.
    for (int i = 0; i < numInspectorSections; ++i)
        content().header ((InspectorSection) i).collapsed = false;
    composition.setOutputMode (1);
    deliverMessages();
    auto& c = content();

    struct Case
    {
        juce::Slider& slider;
        // In both fields -1 means none: that row gets no axis binding or no controller.
        int axis, controller;
        const char* name;
        const char* tag;
        int lines;
    };
    // The rows cover an axis alone, a controller alone and both together. The short "Spread CC:7:"
    // still fits on one line, while "Position CC:127:" needs two.
    const Case cases[] = {
        { c.grainCloud().grainSizeSlider, 0, 12, "Grain Size", "[X] CC:12:", 2 },
        { c.grainCloud().grainPositionSlider, -1, 127, "Position", "CC:127:", 2 },
        { c.audio3d().elevationSlider, 2, 127, "Elevation", "[Z] CC:127:", 2 },
        { c.grainCloud().grainDensitySlider, 2, 64, "Density", "[Z] CC:64:", 2 },
        { c.level().gainSlider, 1, -1, "Gain", "[Y]:", 1 },
        { c.grainCloud().grainSpreadSlider, -1, 7, "Spread", "CC:7:", 1 },
    };
    for (auto& k : cases)
    {
        const auto key = inspector->getParameterKeyFor (&k.slider);
        // The ids of the axis items follow each other, so adding the axis number picks the right
        // one: 10 + 2 = 12 is Map to Axis Z.
        if (k.axis >= 0)
            pick (k.slider, ParameterMenuId::MapAxisX + k.axis);
        if (k.controller >= 0)
            midi->setMapping (uuidOf (cloud), key, k.controller, -1);
    }
    // The labels get their tags when the messages are handled. Only then does a new layout work
    // with the final texts.
    deliverMessages();
    inspector->resized();

    for (auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        auto* label = dynamic_cast<ParameterLabel*> (c.labelFor (k.slider));
        ASSERT_NE (label, nullptr);
        // The label's text stays in one piece; breaking it into lines is left to `layOutLines()`.
        EXPECT_EQ (label->getText(), juce::String (k.name) + " " + k.tag);
        EXPECT_EQ (label->getWidth(), 70);

        // Every line fits its place at no more than the squeeze any label
        // may take, so nothing is cut off; the tag is whole on the last one.
        const auto lines = label->layOutLines();
        ASSERT_EQ ((int) lines.size(), k.lines);
        for (auto& line : lines)
        {
            // With a scale factor of 0.7, for example, a text 100 pixels wide needs an area of at
            // least 70.
            EXPECT_LE (line.font.getStringWidthFloat (line.text) * juce::Font::getDefaultMinimumHorizontalScaleFactor(),
                       line.area.getWidth())
                << line.text;
            EXPECT_TRUE (label->getLocalBounds().toFloat().contains (line.area));
            EXPECT_GE (line.font.getHeight(), 9.0f) << line.text;
        }
        // For a label on a single line the first and last line are the same, so that one line must
        // hold both the name and the tag.
        EXPECT_TRUE (lines.back().text.endsWith (k.tag));
        EXPECT_TRUE (lines.front().text.startsWith (k.name));
    }
}

TEST_F (ParameterMenuWalk, ChoicesGoToTheObjectShownWhenTheyAreMadeAndNotToAGoneInspector)
{
    auto first = addObject ("First", ObjectType::WaveLooper);
    auto second = addObject ("Second", ObjectType::WaveLooper);
    select (first);
    rightClick (content().level().gainSlider);
    // The menu was opened for the first object and stays open while the selection moves on. The
    // choice then has to act on the object shown at that time.
    select (second);
    deliverMessages();
    presenter.choose (ParameterMenuId::GravityAttract);
    EXPECT_FALSE (first.hasProperty (TreeKeys::gravRecvGain));
    EXPECT_EQ (second[TreeKeys::gravRecvGain], juce::var (1));

    // Several objects selected when the choice arrives: nothing.
    rightClick (content().level().gainSlider);
    selection.setSelection ({ uuidOf (first), uuidOf (second) });
    deliverMessages();
    presenter.choose (ParameterMenuId::GravityRepel);
    // The value is still the 1 from the choice before. Had Repel gone through to the second
    // object, it would be -1.
    EXPECT_EQ (second[TreeKeys::gravRecvGain], juce::var (1));
    EXPECT_TRUE (content().level().gainSlider.isEnabled());

    // The inspector deleted while its menu is open.
    select (first);
    deliverMessages();
    rightClick (content().level().gainSlider);
    // The presenter outlives the inspector and still holds the open menu's callback, so the choice
    // on the next line must notice that its inspector is gone.
    inspector.reset();
    presenter.choose (ParameterMenuId::AddLfo);
    EXPECT_FALSE (first.getChildWithName (TreeKeys::lfo).isValid());
}

// Starts with only the bound object selected and then adds the other. The greying is therefore
// really there at first and has to be taken back when the selection grows.
TEST_F (ParameterMenuWalk, SeveralObjectsSelectedShowPlainEnabledSliders)
{
    auto bound = addObject ("Bound", ObjectType::WaveLooper);
    auto other = addObject ("Other", ObjectType::WaveLooper);
    SpaceObject (bound).setAxisBinding (TreeKeys::gain, 1, nullptr);
    select (bound);
    deliverMessages();
    EXPECT_FALSE (content().level().gainSlider.isEnabled());

    // The group's Gain edits every object: it must not stay greyed by one of them.
    selection.setSelection ({ uuidOf (bound), uuidOf (other) });
    deliverMessages();
    EXPECT_TRUE (content().level().gainSlider.isEnabled());
    // The plain name without "[Y]", since the axis belongs to just one of the two objects.
    EXPECT_EQ (labelOf (content().level().gainSlider), "Gain:");
    EXPECT_EQ (rightClick (content().level().gainSlider), juce::StringArray()) << "no menu for several objects";
}
} // namespace
