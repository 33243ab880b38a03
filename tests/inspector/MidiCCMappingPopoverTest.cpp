/*
 * Tests the MIDI CC popover: its layout, learning a controller, typing a number, clearing, and
 * what happens when the popover, its inspector or its object goes away first. A learn passes
 * through three stages: the popover asks the engine, a controller message arrives, and the result
 * is delivered by the message loop, which writes the mapping and updates the popover. Many tests
 * act between those stages, so where messages are delivered matters. The last test renders audio
 * to show that a learned controller really moves the level.
 */
#include "ModulationFixture.h"

#include "inspector/ParameterMenu.h"
#include "model/ModulationEdits.h"
#include "support/EngineHarness.h"
#include "support/InProcessWindows.h"
#include "support/SignalMeasure.h"

namespace
{
using MidiPopover = ModulationFixture;

// Gives an invalid tree when the parameter has no mapping. Properties of an invalid tree read as 0
// when cast to int, so comparing with 21, 7, 3 or -1 also proves that a mapping exists.
juce::ValueTree mappingOf (const juce::ValueTree& object, const juce::Identifier& key)
{
    return ModulationEdits::findMidiMapping (object, key);
}

TEST_F (MidiPopover, ShowsTheMappingAndLaysItselfOut)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    // The last argument is the controller number to show at the start, with -1 for none.
    MidiCCMappingPopover unmapped (midi.get(), uuidOf (looper), TreeKeys::gain, -1);
    EXPECT_EQ (unmapped.getTitle().getText(), "MIDI CC: gain");
    EXPECT_EQ (unmapped.getStatus().getText(), "Not mapped");
    EXPECT_EQ (unmapped.getNumberEditor().getText(), "");
    EXPECT_EQ (unmapped.getLearnButton().getButtonText(), "Learn");
    EXPECT_EQ (unmapped.getWidth(), 200);
    EXPECT_EQ (unmapped.getHeight(), 120);
    // Two 89 px buttons and a 6 px gap fill the 184 px left between 8 px margins, so the second
    // starts at 8 + 89 + 6 = 103. The bottom margin is 120 - 90 - 22 = 8.
    EXPECT_EQ (unmapped.getLearnButton().getBounds(), juce::Rectangle<int> (8, 90, 89, 22));
    EXPECT_EQ (unmapped.getClearButton().getBounds(), juce::Rectangle<int> (103, 90, 89, 22));

    // No mapping has been stored on the looper, so the 7 shown comes from the constructor argument
    // alone.
    MidiCCMappingPopover mapped (midi.get(), uuidOf (looper), TreeKeys::gain, 7);
    EXPECT_EQ (mapped.getStatus().getText(), "CC 7");
    EXPECT_EQ (mapped.getNumberEditor().getText(), "7");

    // Three digits at most, digits only.
    auto& editor = mapped.getNumberEditor();
    // Emptied first so that the whole limit is free. The insertion goes through the editor's input
    // filter, which setText bypasses: "1a2345" loses its letter and is cut to "123".
    editor.setText ({}, false);
    editor.insertTextAtCaret ("1a2345");
    EXPECT_EQ (editor.getText(), "123");
}

TEST_F (MidiPopover, LearnWaitsForTheNextControllerFromTheMidiInput)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    undoManager.clearUndoHistory();
    const auto gainBefore = looper[TreeKeys::gain];
    MidiCCMappingPopover popover (midi.get(), uuidOf (looper), TreeKeys::gain, -1);

    // triggerClick only posts the click, so the loop must run before the button's effect can be
    // seen. The later toggleLearn calls act at once.
    popover.getLearnButton().triggerClick();
    deliverMessages();
    EXPECT_EQ (popover.getLearnButton().getButtonText(), "Waiting...");
    EXPECT_TRUE (midi->isLearning());

    // A learn finishing for another object leaves it waiting (the engine may
    // be learning for someone else's popover).
    auto other = addObject ("Other", ObjectType::WaveLooper);
    MidiCCMappingPopover otherPopover (midi.get(), uuidOf (other), TreeKeys::gain, -1);
    // The engine's learn now belongs to the other popover, so controller 30 is mapped there and
    // the first popover stays in its waiting state.
    otherPopover.toggleLearn();
    sendController (5, 30, 64);
    EXPECT_EQ (otherPopover.getStatus().getText(), "CC 30");
    EXPECT_EQ (popover.getLearnButton().getButtonText(), "Waiting...");
    EXPECT_EQ (popover.getStatus().getText(), "Not mapped");

    popover.toggleLearn(); // cancelled ...
    EXPECT_EQ (popover.getLearnButton().getButtonText(), "Learn");
    EXPECT_FALSE (midi->isLearning());
    popover.toggleLearn(); // ... and asked again
    // Sent on channel 3, yet the mapping below stores channel -1: a learned controller answers on
    // any channel.
    sendController (3, 21, 100);
    EXPECT_EQ (popover.getLearnButton().getButtonText(), "Learn");
    EXPECT_EQ (popover.getStatus().getText(), "CC 21");
    EXPECT_EQ (popover.getNumberEditor().getText(), "21");
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiCC], 21);
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiChannel], -1);
    EXPECT_EQ (looper[TreeKeys::gain], gainBefore) << "the learned message moves nothing";
    EXPECT_EQ (undoManager.getUndoDescription(), "MIDI Learn");
    EXPECT_EQ (labelOf (content().level().gainSlider), "Gain CC:21:");

    // Learn then Clear: the learn is cancelled and the mapping goes.
    popover.toggleLearn();
    // Clear is pressed while the learn is still pending, so it has to end the learn as well as
    // remove the mapping. Otherwise controller 22 below would map the gain again.
    popover.getClearButton().triggerClick();
    deliverMessages();
    EXPECT_FALSE (midi->isLearning());
    EXPECT_EQ (popover.getStatus().getText(), "Not mapped");
    EXPECT_EQ (popover.getNumberEditor().getText(), "");
    EXPECT_FALSE (mappingOf (looper, TreeKeys::gain).isValid());
    EXPECT_EQ (undoManager.getUndoDescription(), "Clear MIDI CC");
    sendController (1, 22, 64);
    EXPECT_FALSE (mappingOf (looper, TreeKeys::gain).isValid());
}

TEST_F (MidiPopover, TypedNumbersMapOnAnyChannelAndOnlyWhenTheyChange)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    // Mapped on channel 3 so that a needless rewrite would show: typed numbers are stored with
    // channel -1.
    midi->setMapping (uuidOf (looper), TreeKeys::gain, 7, 3);
    undoManager.clearUndoHistory();
    MidiCCMappingPopover popover (midi.get(), uuidOf (looper), TreeKeys::gain, 7);
    auto& editor = popover.getNumberEditor();

    // Leaving the editor with the number it showed keeps the mapping on its channel.
    editor.onFocusLost();
    editor.onReturnKey();
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiChannel], 3);
    EXPECT_FALSE (undoManager.canUndo());

    // 200 is above the highest MIDI controller number, 127, and the blank texts hold no number.
    // setText skips the input filter, which is how the spaces get in.
    for (const auto* ignored : { "200", "", "  " })
    {
        editor.setText (ignored, false);
        editor.onReturnKey();
        EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiCC], 7) << ignored;
        EXPECT_EQ (editor.getText(), ignored) << "the text stays for the user to mend";
    }
    EXPECT_FALSE (undoManager.canUndo());

    editor.setText ("64", false);
    editor.onReturnKey();
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiCC], 64);
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiChannel], -1);
    EXPECT_EQ (popover.getStatus().getText(), "CC 64");
    EXPECT_EQ (undoManager.getUndoDescription(), "Map MIDI CC");
    int mappings = 0;
    // Counts the child nodes directly, because the lookup returns a single mapping and would not
    // reveal a second one left behind.
    for (const auto& child : looper)
        mappings += child.hasType (TreeKeys::midiCCMapping) ? 1 : 0;
    EXPECT_EQ (mappings, 1) << "the typed number replaces the old mapping";
    // One undo brings back both the number and the channel, so replacing the mapping is a single
    // step.
    undoManager.undo();
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiCC], 7);
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiChannel], 3);
}

TEST_F (MidiPopover, ClosingThePopoverWritesNothingAndCancelsItsLearn)
{
    // Keyboard focus needs a real window, so the test is skipped where none can be made.
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "no display";

    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    midi->setMapping (uuidOf (looper), TreeKeys::gain, 7, 3);
    undoManager.clearUndoHistory();

    // On the desktop with the keyboard focus in its number editor, as the user leaves it.
    auto popover = std::make_unique<MidiCCMappingPopover> (midi.get(), uuidOf (looper), TreeKeys::gain, 7);
    popover->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    popover->setVisible (true);
    popover->getNumberEditor().grabKeyboardFocus();
    // The popover is destroyed with a learn pending and its editor focused. If losing the focus
    // during destruction committed the 7, the channel would turn from 3 to -1 and an undo step
    // would appear.
    popover->toggleLearn();
    deliverMessages();
    popover.reset();
    deliverMessages();

    EXPECT_FALSE (midi->isLearning());
    EXPECT_EQ ((int) mappingOf (looper, TreeKeys::gain)[TreeKeys::midiChannel], 3);
    EXPECT_FALSE (undoManager.canUndo());
    sendController (1, 40, 64);
    EXPECT_EQ (midi->getMappedCC (uuidOf (looper), TreeKeys::gain), 7) << "a later controller learns nothing";
}

TEST_F (MidiPopover, ALateLearnResultChangesNothing)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    undoManager.clearUndoHistory();

    // The controller arrives, and the popover goes before the result is delivered.
    auto popover = std::make_unique<MidiCCMappingPopover> (midi.get(), uuidOf (looper), TreeKeys::gain, -1);
    popover->toggleLearn();
    // Calls the engine directly instead of sendController, which would also run the message loop.
    // The gap between arrival and delivery is what this test needs.
    midi->handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 21, 64));
    popover.reset();
    deliverMessages();
    EXPECT_FALSE (mappingOf (looper, TreeKeys::gain).isValid());

    // The learn is cancelled with Clear (or started for another parameter) before delivery.
    popover = std::make_unique<MidiCCMappingPopover> (midi.get(), uuidOf (looper), TreeKeys::gain, -1);
    popover->toggleLearn();
    midi->handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 22, 64));
    // Called directly, since a triggered click would need the message loop, and that would also
    // deliver the learn result.
    popover->clearMapping();
    deliverMessages();
    EXPECT_FALSE (mappingOf (looper, TreeKeys::gain).isValid());
    EXPECT_EQ (popover->getStatus().getText(), "Not mapped");

    // The object is deleted before delivery: nothing is written, the popover keeps waiting.
    popover->toggleLearn();
    midi->handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 23, 64));
    // Gives the deletion its own transaction, so that one undo brings the looper back and leaves
    // nothing else in the history.
    undoManager.beginNewTransaction ("Delete");
    objects().removeChild (looper, &undoManager);
    deliverMessages();
    EXPECT_EQ (popover->getStatus().getText(), "Not mapped");
    undoManager.undo();
    EXPECT_FALSE (mappingOf (looper, TreeKeys::gain).isValid());
    EXPECT_EQ (undoManager.getUndoDescription(), "") << "only the deletion was ever an undo step";
}

TEST_F (MidiPopover, CalloutsStillUpAreTakenDownWhenTheInspectorGoes)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    pick (content().level().gainSlider, ParameterMenuId::AddLfo);
    pick (content().level().gainSlider, ParameterMenuId::MidiLearn);
    ASSERT_EQ (presenter.callouts.size(), 2u);
    EXPECT_EQ (inspector->getModulation().getNumOpenCallouts(), 2);
    // A SafePointer turns null when its component is deleted, so it can be checked after the
    // presenter has dropped the call-out.
    juce::Component::SafePointer<juce::Component> editor (presenter.callouts[0].get());
    auto* popover = presenter.lastCallout<MidiCCMappingPopover>();
    popover->toggleLearn();
    ASSERT_TRUE (midi->isLearning());

    // The program closes the inspector before the engines and the document go.
    inspector.reset();
    // The presenter owns the call-outs here, so an empty list means the inspector asked for them
    // to be closed. The popover's going also ends its learn, and the controller sent below finds
    // nothing to map.
    EXPECT_TRUE (presenter.callouts.empty());
    EXPECT_EQ (editor.getComponent(), nullptr);
    EXPECT_FALSE (midi->isLearning()) << "the pending learn was cancelled";
    sendController (1, 21, 64);
    EXPECT_EQ (midi->getMappedCC (uuidOf (looper), TreeKeys::gain), -1);
}

// The LFO editor, the MIDI popover and the colour selector each edit one
// object: once it has left the document, they close instead of writing to
// nodes that nothing reads any more.
TEST_F (MidiPopover, CalloutsCloseWhenTheirObjectLeavesTheDocument)
{
    // One way for the looper to leave the document. The label names the case in failure messages.
    struct Departure
    {
        const char* label;
        std::function<void (juce::ValueTree& looper)> action;
    };
    const Departure departures[] = {
        { "a session opened or handed over",
          [this] (auto&) { composition.getTree().copyPropertiesAndChildrenFrom (createDefaultComposition(), nullptr); } },
        { "an undo of its addition",
          [this] (auto& looper)
          {
              // Opening the call-outs can add undo steps on top of the addition, so this keeps
              // undoing until the looper is out of the tree. canUndo ends the loop if the history
              // runs out first.
              while (undoManager.canUndo() && looper.isAChildOf (composition.getTree()))
                  undoManager.undo();
          } },
        { "a delete", [this] (auto&) { click (content().deleteButton); } },
    };

    for (const auto& departure : departures)
    {
        SCOPED_TRACE (departure.label);
        // Each round needs fresh objects because the one before took its looper away. The new
        // transaction and the clearing at the end keep the rounds' undo steps apart.
        undoManager.beginNewTransaction ("Add");
        auto looper = addObject ("Looper", ObjectType::WaveLooper);
        auto other = addObject ("Other", ObjectType::WaveLooper);
        select (looper);
        pick (content().level().gainSlider, ParameterMenuId::AddLfo);
        pick (content().level().gainSlider, ParameterMenuId::MidiLearn);
        click (content().visualization().colourSwatch);
        // Call-outs are kept in the order they were opened: LFO editor, MIDI popover, colour
        // selector. The casts below rely on these positions.
        ASSERT_EQ (presenter.callouts.size(), 3u);
        ASSERT_NE (dynamic_cast<LFOEditorCallout*> (presenter.callouts[0].get()), nullptr);
        ASSERT_NE (dynamic_cast<juce::ColourSelector*> (presenter.callouts[2].get()), nullptr);
        auto* popover = dynamic_cast<MidiCCMappingPopover*> (presenter.callouts[1].get());
        ASSERT_NE (popover, nullptr);
        popover->toggleLearn();

        // Another object leaving changes nothing for them.
        objects().removeChild (other, nullptr);
        deliverMessages();
        EXPECT_EQ (presenter.callouts.size(), 3u);

        departure.action (looper);
        deliverMessages();
        EXPECT_TRUE (presenter.callouts.empty());
        EXPECT_EQ (inspector->getModulation().getNumOpenCallouts(), 0);
        EXPECT_FALSE (midi->isLearning()) << "the popover's learn was cancelled";
        undoManager.clearUndoHistory();
    }
}

// Runs a learned mapping through the real engine and compares rendered levels as ratios to the
// level before learning, so no exact loudness is assumed beyond the signal being audible.
TEST (MidiPopoverSound, ALearnedControllerMovesTheRenderedLevel)
{
    EngineHarness h;
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    h.start();
    h.play();
    auto midiState = std::make_shared<FakeMidiDevices::State>();
    MidiEngine midi (h.composition, std::make_unique<FakeMidiDevices> (midiState));
    midi.setCurrentSpace (h.space());
    // The assertion sits in a lambda, so a failure is recorded but only leaves the lambda, not the
    // test.
    auto deliver = [] { ASSERT_TRUE (deliverPendingMessages()); };
    auto levelNow = [&]
    {
        // The first block is rendered and thrown away so that the gain ramp has settled; the
        // second one is measured.
        h.renderSamples (4800); // past the 20 ms ramp
        return SignalMeasure::rms (h.renderSamples (4800), 0);
    };

    const auto unity = levelNow();
    ASSERT_GT (unity, 0.005);

    MidiCCMappingPopover popover (&midi, looper[TreeKeys::uuid].toString(), TreeKeys::gain, -1);
    popover.toggleLearn();
    EXPECT_EQ (popover.getLearnButton().getButtonText(), "Waiting...");
    // The value 5 is near the bottom of the controller's range, so if the learned message were
    // applied as well, the level would drop clearly instead of staying at ratio 1.
    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (2, 21, 5));
    deliver();
    EXPECT_EQ (popover.getStatus().getText(), "CC 21");
    EXPECT_NEAR (levelNow() / unity, 1.0, 0.02) << "learning moves nothing";

    // Learned on channel 2 but sent on 9 and then on 1, which also shows that the channel is
    // ignored. The top value, 127, doubles the level and 0 silences it.
    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (9, 21, 127));
    deliver();
    EXPECT_NEAR (levelNow() / unity, 2.0, 0.1);
    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 21, 0));
    deliver();
    EXPECT_LT (levelNow(), unity * 0.01);
}
} // namespace
