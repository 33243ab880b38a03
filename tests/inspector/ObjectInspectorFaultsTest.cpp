/*
 * Tests how the inspector follows a document that changes around it, whether by edits elsewhere,
 * undo, removal of the shown object or a change of selection. Changes are made directly on the
 * tree or through the controls, and deliverMessages then runs the posted refreshes, after which
 * the controls are compared with what is stored. Checks placed before that call cover what must
 * hold at once. Further tests cover a deleted inspector, MIDI device lists, the right-click menu,
 * group forms and, in a real window, when a typed name is committed.
 */
#include "../audio/midi/FakeMidiDevices.h"
#include "InspectorFixture.h"
#include "audio/midi/MidiEngine.h"
#include "inspector/ParameterMenu.h"
#include "model/ModulationEdits.h"
#include "support/InProcessWindows.h"

namespace
{
// Adds nothing to the base fixture and does not clear the undo history, so a test that counts on
// an empty or separate step has to arrange that itself.
class ObjectInspectorFollowing : public InspectorFixture
{
};

TEST_F (ObjectInspectorFollowing, ShowingAnObjectWritesNothingUntilTheUserActs)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::gain, 0.3, nullptr);
    auto sequencer = addObject ("Steps", ObjectType::StepSequencer);
    undoManager.clearUndoHistory();
    // A deep copy of the whole composition, so that a write to any object or Space is noticed, not
    // just one to the objects shown.
    const auto before = composition.getTree().createCopy();

    // Builds the inspector anew after the snapshot, so its construction is covered by the test as
    // well as the selections.
    makeInspector();
    select (looper);
    // Runs the refresh for this selection before the next one is made. A control that wrote its
    // value back while loading would do so here.
    deliverMessages();
    select (sequencer);
    deliverMessages();
    selection.setSelection ({ uuidOf (looper), uuidOf (sequencer) });
    deliverMessages();

    EXPECT_FALSE (undoManager.canUndo());
    // The undo history shows only writes made through the undo manager. Comparing the trees also
    // catches those made without it.
    EXPECT_TRUE (composition.getTree().isEquivalentTo (before));
    // A gain of 0.3 sent through the slider and stored again would come back rounded to float,
    // about 0.30000001, so the exact value shows it was left alone.
    EXPECT_EQ (looper.getProperty (TreeKeys::gain), juce::var (0.3));
}

TEST_F (ObjectInspectorFollowing, EditsMadeElsewhereReachTheControlsAfterTheMessageLoop)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);

    looper.setProperty (TreeKeys::gain, 1.5, &undoManager);
    looper.setProperty (TreeKeys::muted, true, &undoManager);
    looper.setProperty (TreeKeys::name, "Renamed", &undoManager);
    deliverMessages();
    EXPECT_EQ (content().level().gainSlider.getValue(), 1.5);
    EXPECT_TRUE (content().level().muteButton.getToggleState());
    EXPECT_EQ (content().nameEditor.getText(), "Renamed");
    EXPECT_EQ (inspector->getObjectSelector().getText(), "Renamed");

    // Undoing a drag made here brings the slider back.
    drag (content().level().gainSlider, 0.4);
    // Only the drag is undone. The gain returns to 1.5, set before it, and the slider must leave
    // 0.4 to show that.
    undoManager.undo();
    deliverMessages();
    EXPECT_EQ (content().level().gainSlider.getValue(), 1.5);
}

TEST_F (ObjectInspectorFollowing, ARemovedShownObjectGivesTheSpaceFormAndIsNotWritten)
{
    // Makes the addition a step of its own, so the undo below removes the object and nothing done
    // earlier.
    undoManager.beginNewTransaction();
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    undoManager.undo(); // the addition
    // Checked before messages are delivered: the removed object stops being the shown one
    // immediately, while the change of form is only expected after the message loop has run.
    EXPECT_FALSE (inspector->getShownObject().isValid());
    deliverMessages();
    EXPECT_TRUE (inspector->isShowingSpaceForm());

    // A control still holding the old object writes nowhere.
    const auto before = looper.createCopy();
    // sendNotificationSync runs the slider's handlers before the call returns, so a write to the
    // detached object would already be visible on the next line.
    content().level().gainSlider.setValue (0.2, juce::sendNotificationSync);
    EXPECT_TRUE (looper.isEquivalentTo (before));

    // The shown object's Space goes away with a new document copied in.
    auto other = addObject ("Other", ObjectType::Granular);
    select (other);
    // Replaces everything under the composition. The object is not removed from its Space here;
    // the Space holding it leaves the document, and that has to count as removal too.
    composition.getTree().copyPropertiesAndChildrenFrom (createDefaultComposition(), nullptr);
    EXPECT_FALSE (inspector->getShownObject().isValid());
    deliverMessages();
    EXPECT_TRUE (inspector->isShowingSpaceForm());
    EXPECT_EQ (inspector->getObjectSelector().getNumItems(), 0);
}

TEST_F (ObjectInspectorFollowing, RefreshesPostedToADeletedInspectorDoNothing)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    // Posts a refresh that is still waiting when the inspector is destroyed two lines further on.
    // The chooser's answer is the second callback that arrives too late.
    looper.setProperty (TreeKeys::gain, 1.2, nullptr);
    click (content().sound().soundFileButton); // a chooser left open
    inspector.reset();
    juce::TemporaryFile wav (".wav");
    ASSERT_TRUE (wav.getFile().replaceWithText ("x"));
    files.choose (wav.getFile());
    deliverMessages();
    EXPECT_EQ (looper.getProperty (TreeKeys::audioFile).toString(), "");
}

TEST_F (ObjectInspectorFollowing, MidiDevicesAreReadOnceNotOnEveryReload)
{
    auto state = std::make_shared<FakeMidiDevices::State>();
    state->outputs = { "Synth A", "Synth B" };
    // Counts how often the machine's output list is asked for.
    struct CountingDevices : MidiDeviceAccess
    {
        explicit CountingDevices (std::shared_ptr<FakeMidiDevices::State> state)
            : inner (std::move (state))
        {
        }
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return inner.getAvailableInputs(); }
        std::unique_ptr<MidiInputPort> openInput (const juce::MidiDeviceInfo& d, juce::MidiInputCallback& c) override
        {
            return inner.openInput (d, c);
        }
        juce::StringArray getOutputNames() override
        {
            ++*reads;
            return inner.getOutputNames();
        }
        std::unique_ptr<MidiOutputSink> openOutput (const juce::String& name) override { return inner.openOutput (name); }
        FakeMidiDevices inner;
        // The count is shared because the engine takes ownership of the devices below. The test
        // copies this pointer before the move and can go on reading it afterwards.
        std::shared_ptr<int> reads = std::make_shared<int> (0);
    };
    auto devices = std::make_unique<CountingDevices> (state);
    auto reads = devices->reads;
    MidiEngine midi (composition, std::move (devices));
    makeInspector (&midi);

    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::midiOutDevice, "Synth B", nullptr);
    select (looper);
    EXPECT_EQ (content().midiOutput().deviceBox.getText(), "Synth B");
    // The baseline is taken after the object is shown, so reading the list while the form is built
    // and filled is allowed, and only later reads fail the test.
    const auto readsAfterShowing = *reads;

    for (int i = 0; i < 20; ++i)
    {
        looper.setProperty (TreeKeys::posX, i / 20.0, nullptr);
        looper.setProperty (TreeKeys::colour, juce::Colour ((juce::uint32) i).toString(), nullptr);
        // Delivered on each pass, so the changes cannot merge into a single refresh and the form
        // really reloads again and again.
        deliverMessages();
    }
    EXPECT_EQ (*reads, readsAfterShowing);

    // Id 1 is "None" and the devices follow in order, so id 2 is "Synth A". Choosing id 1 stores
    // an empty name.
    choose (content().midiOutput().deviceBox, 2);
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutDevice).toString(), "Synth A");
    choose (content().midiOutput().deviceBox, 1);
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutDevice).toString(), "");

    // A device the machine no longer has shows "None" and stays stored.
    looper.setProperty (TreeKeys::midiOutDevice, "Gone", nullptr);
    // Reloads directly, without the message loop. The box falls back to its first item, and that
    // must not be written over the stored name.
    inspector->refreshFromObject();
    EXPECT_EQ (content().midiOutput().deviceBox.getSelectedId(), 1);
    EXPECT_EQ (looper.getProperty (TreeKeys::midiOutDevice).toString(), "Gone");
}

TEST_F (ObjectInspectorFollowing, ARightClickNearASlidersThumbAsksForItsMenu)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    juce::Identifier asked;
    inspector->onParameterMenu = [&] (juce::Component&, const juce::Identifier& key) { asked = key; };

    auto& gain = content().level().gainSlider;
    // Set without a notification, so the thumb has a known place and nothing is written to the
    // looper.
    gain.setValue (1.0, juce::dontSendNotification);
    const auto thumbX = (float) gain.getPositionOfValue (1.0);
    auto rightClickAt = [&] (float x)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // The event names the gain slider as its component, which is how the inspector learns
        // which control was clicked. It is handed straight to the inspector, so the slider's own
        // mouse handling takes no part.
        const juce::MouseEvent e (source, { x, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &gain, &gain, juce::Time::getCurrentTime(), { x, 10.0f },
                                  juce::Time::getCurrentTime(), 1, false);
        inspector->mouseDown (e);
    };

    // The miss has to come first, because the recorded key is not cleared between the clicks. At
    // 20 pixels from the thumb nothing is asked and at 10 the menu is, so the limit lies between
    // them.
    rightClickAt (thumbX + 20.0f);
    EXPECT_TRUE (asked.isNull());
    rightClickAt (thumbX + 10.0f);
    EXPECT_EQ (asked, TreeKeys::gain);
    EXPECT_EQ (gain.getValue(), 1.0);
}

// Several objects selected: the form shows what is stored in them now, and
// a control that edits one object only is greyed and shows no value.
TEST_F (ObjectInspectorFollowing, TheGroupFormFollowsTheDocumentAndShowsNoValueItCannotEdit)
{
    auto a = addObject ("A", ObjectType::WaveLooper);
    auto b = addObject ("B", ObjectType::Granular);
    a.setProperty (TreeKeys::spatialPan, 0.2, nullptr);
    b.setProperty (TreeKeys::spatialPan, 0.9, nullptr);
    b.removeChild (ModulationEdits::findAxisBinding (b, TreeKeys::spatialPan), nullptr); // Pan set by hand
    a.setProperty (TreeKeys::muted, true, nullptr);
    a.setProperty (TreeKeys::midiOutCCX, 5, nullptr);
    a.setProperty (TreeKeys::colour, juce::Colours::red.toString(), nullptr);
    b.setProperty (TreeKeys::colour, juce::Colours::green.toString(), nullptr);
    undoManager.clearUndoHistory();
    select (a);
    // The controller boxes have "Off" as id 1, so controller 5 is id 7. Showing it here proves
    // that the blank box seen later comes from the group selection.
    EXPECT_EQ (content().midiOutput().ccXBox.getSelectedId(), 7);

    selection.setSelection ({ uuidOf (a), uuidOf (b) });
    auto& c = content();
    for (auto* slider : { &c.spatial().panSlider, &c.spatial().filterSlider, &c.spatial().volumeSlider,
                          &c.audio3d().azimuthSlider, &c.audio3d().elevationSlider, &c.audio3d().distanceSlider })
    {
        SCOPED_TRACE (c.labelFor (*slider)->getText().toStdString());
        EXPECT_FALSE (slider->isEnabled());
        // The slider still has a number inside, so both its flag and its text are checked: an
        // empty text is what keeps the number of one object from being read as the group's.
        EXPECT_FALSE (slider->showsValue());
        EXPECT_EQ (slider->getTextFromValue (slider->getValue()), "");
    }
    for (auto* box : { &c.midiOutput().ccXBox, &c.midiOutput().ccYBox, &c.midiOutput().ccZBox, &c.midiOutput().deviceBox })
    {
        EXPECT_FALSE (box->isEnabled());
        EXPECT_EQ (box->getText(), "");
    }
    EXPECT_FALSE (c.level().muteButton.getToggleState()) << "only one of them is muted";
    // A is red and B is green, so neither colour may be shown as the group's and the swatch takes
    // the neutral one.
    EXPECT_EQ (c.visualization().colourSwatch.findColour (juce::TextButton::buttonColourId),
               juce::Colour (InspectorContent::mixedColour));
    EXPECT_TRUE (c.level().gainSlider.isEnabled());

    // A group edit and its undo: the form shows each state as stored.
    drag (c.level().gainSlider, 1.66);
    EXPECT_EQ ((double) b.getProperty (TreeKeys::gain), (double) 1.66f);
    deliverMessages();
    EXPECT_NEAR (c.level().gainSlider.getValue(), 1.66, 1e-6);
    undoManager.undo();
    deliverMessages();
    EXPECT_EQ (c.level().gainSlider.getValue(), 1.0);

    // A group drag on the canvas writes positions without undo; muting and
    // colouring elsewhere reach the switches and the swatch.
    a.setProperty (TreeKeys::posX, 0.1, nullptr);
    b.setProperty (TreeKeys::posX, 0.3, nullptr);
    b.setProperty (TreeKeys::muted, true, &undoManager);
    b.setProperty (TreeKeys::colour, juce::Colours::red.toString(), &undoManager);
    deliverMessages();
    // The mean of 0.1 and 0.3. The two positions were written without the undo manager, so the
    // form has to follow the tree and not the undo history.
    EXPECT_NEAR (c.position().xSlider.getValue(), 0.2, 1e-6);
    // The switch is on only now that both objects are muted, and the swatch shows red because both
    // are red.
    EXPECT_TRUE (c.level().muteButton.getToggleState());
    EXPECT_EQ (c.visualization().colourSwatch.findColour (juce::TextButton::buttonColourId), juce::Colours::red);

    // One object again: its own values, and every control edits it.
    select (b);
    EXPECT_TRUE (c.spatial().panSlider.isEnabled());
    EXPECT_TRUE (c.spatial().panSlider.showsValue());
    EXPECT_EQ (c.spatial().panSlider.getTextFromValue (0.9), "0.900");
    // Pan shows B's own 0.9 again, stored during the group's set-up, and not a value kept from the
    // group or from A.
    EXPECT_EQ (c.spatial().panSlider.getValue(), 0.9);
    EXPECT_TRUE (c.midiOutput().ccXBox.isEnabled());
    EXPECT_EQ (c.midiOutput().ccXBox.getSelectedId(), 1);
}

// A suite of its own for what needs a window on the desktop and real keyboard focus.
class ObjectInspectorWindow : public InspectorFixture
{
};

TEST_F (ObjectInspectorWindow, ARenameIsKeptOnReturnFocusLossAndSelectionChange)
{
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "no display";

    auto a = addObject ("A", ObjectType::WaveLooper);
    auto b = addObject ("B", ObjectType::WaveLooper);
    // JUCE gives keyboard focus only to a component that is showing, so the inspector needs a
    // window before the name box can take it.
    inspector->addToDesktop (0);
    inspector->setVisible (true);
    select (a);
    auto& editor = content().nameEditor;

    // Leaves the editor as it is in the middle of typing: it has the focus and holds new text, but
    // nothing has been committed.
    auto typeName = [&] (const juce::String& text)
    {
        editor.grabKeyboardFocus();
        editor.setText (text, false);
    };

    typeName ("Kick");
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The text editor posts its return-key and focus-loss callbacks as messages, so the name is
    // stored only once these have run.
    deliverMessages();
    EXPECT_EQ (a.getProperty (TreeKeys::name).toString(), "Kick");

    // A reload while the user is typing leaves the text alone.
    typeName ("Snare in progress");
    // A change to another property of the shown object triggers a reload while the name box has
    // the focus. Refilling the box then would throw away the user's typing.
    a.setProperty (TreeKeys::gain, 0.9, nullptr);
    deliverMessages();
    EXPECT_EQ (editor.getText(), "Snare in progress");

    // Another object selected while typing: the rename goes to the first one.
    typeName ("Snare");
    // The pending text has to be committed to A before the form turns to B. Committed afterwards,
    // it would rename B instead.
    select (b);
    EXPECT_EQ (a.getProperty (TreeKeys::name).toString(), "Snare");
    EXPECT_EQ (b.getProperty (TreeKeys::name).toString(), "B");

    typeName ("Hat");
    // This check and the next confirm the starting point: the focus is in the name box and B is
    // shown, so the loss of focus below must rename B.
    EXPECT_TRUE (editor.hasKeyboardFocus (true));
    EXPECT_EQ (inspector->getShownObject(), b);
    editor.giveAwayKeyboardFocus();
    deliverMessages();
    EXPECT_FALSE (editor.hasKeyboardFocus (true));
    EXPECT_EQ (b.getProperty (TreeKeys::name).toString(), "Hat");

    // Takes the window down before the fixture is cleaned up.
    inspector->removeFromDesktop();
}
} // namespace
