/*
 * Tests a MidiEngine against a real Composition and, in nearly all cases, fake devices. Input
 * tests put a mapping in the document, send messages to the engine from another thread, then run
 * the message loop so that the posted edits reach the ValueTree, where the test reads them. Output
 * tests go the other way: a property is set on an object and the message is looked for in the
 * shared device State. The fixture aliases all name one class and only group the tests.
 */
#include "audio/midi/MidiEngine.h"

#include "FakeMidiDevices.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
// Keeps one line per completed learn, so comparing the whole list checks the number of callbacks
// as well as their content.
struct LearnLog : MidiEngine::Listener
{
    void midiLearnCompleted (const juce::String& uuid, const juce::Identifier& parameter, int cc) override
    {
        calls.add (uuid + " " + parameter.toString() + " " + juce::String (cc));
    }

    juce::StringArray calls;
};

struct MidiEngineFixture : ::testing::Test
{
    MidiEngineFixture()
    {
        engine = std::make_unique<MidiEngine> (composition, std::make_unique<FakeMidiDevices> (devices));
        engine->setCurrentSpace (space);
    }

    // Appends to the current space, or to toSpace when that is valid, without an undo step. The
    // returned tree shares its data with the document, so tests edit and read the document through
    // it.
    juce::ValueTree addObject (const juce::String& name, juce::ValueTree toSpace = {})
    {
        auto object = createDefaultSpaceObject (name, (int) ObjectType::WaveLooper);
        (toSpace.isValid() ? toSpace : space).getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
        return object;
    }

    // Builds the node by hand, so that a test can have a mapping without relying on setMapping.
    // The channel counts from 0, and -1 stands for any channel.
    static juce::ValueTree mapping (const juce::Identifier& parameter, int cc, int channel = -1)
    {
        juce::ValueTree node (TreeKeys::midiCCMapping);
        node.setProperty (TreeKeys::midiParam, parameter.toString(), nullptr);
        node.setProperty (TreeKeys::midiCC, cc, nullptr);
        node.setProperty (TreeKeys::midiChannel, channel, nullptr);
        return node;
    }

    static juce::String uuidOf (const juce::ValueTree& object) { return object[TreeKeys::uuid].toString(); }

    // Counts the nodes in the document itself, which shows whether a mapping was replaced or a
    // second one was added beside it; getMappedCC returns a single number and could not tell.
    static int countMappings (const juce::ValueTree& object)
    {
        int count = 0;

        for (const auto& child : object)
            count += child.hasType (TreeKeys::midiCCMapping) ? 1 : 0;

        return count;
    }

    // Sends the messages from a thread of their own, as an input device does,
    // then lets the message thread handle what was posted.
    void play (const std::vector<juce::MidiMessage>& messages, bool deliver = true)
    {
        std::thread midiThread (
            [&]
            {
                for (const auto& message : messages)
                    engine->handleIncomingMidiMessage (nullptr, message);
            });
        // Once joined, every message has been handed to the engine, and the test thread can use
        // the engine without a second thread in it.
        midiThread.join();

        // With deliver false the posted work stays in the queue, so a test can look at the
        // document, or destroy the engine, before that work runs.
        if (deliver)
            deliverPosted();
    }

    static juce::MidiMessage controller (int channel, int cc, int value)
    {
        return juce::MidiMessage::controllerEvent (channel, cc, value);
    }

    // ASSERT_TRUE needs a function returning void. A failure here leaves only this helper; the
    // calling test goes on.
    static void deliverPosted() { ASSERT_TRUE (deliverPendingMessages()); }

    // Members are destroyed in reverse order, so the engine goes before the composition it was
    // given, and the composition before the undo manager it points to.
    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    juce::ValueTree space = composition.getCurrentSpace();
    std::shared_ptr<FakeMidiDevices::State> devices = std::make_shared<FakeMidiDevices::State>();
    std::unique_ptr<MidiEngine> engine;
};

//==============================================================================
using MidiEngineInput = MidiEngineFixture;

TEST_F (MidiEngineInput, ControllerValuesAreScaledToEachParameter)
{
    struct Case
    {
        const juce::Identifier& parameter;
        int value;
        double expected;
    };

    // Scaling is linear and full scale is 127, not 128: seqDecay runs from 0 to 2, so value 64
    // gives 2 * 64 / 127, about 1.008, and not exactly 1.
    const Case cases[] = {
        { TreeKeys::gain, 0, 0.0 },
        { TreeKeys::gain, 127, 2.0 },
        { TreeKeys::playbackRate, 0, 0.25 },
        { TreeKeys::playbackRate, 127, 4.0 },
        { TreeKeys::grainDensity, 127, 64.0 },
        { TreeKeys::grainSize, 0, 1.0 },
        { TreeKeys::grainSize, 127, 500.0 },
        { TreeKeys::seqTempo, 0, 20.0 },
        { TreeKeys::seqTempo, 127, 300.0 },
        { TreeKeys::seqAttack, 127, 2.0 },
        { TreeKeys::seqDecay, 64, 2.0 * 64 / 127 },
        { TreeKeys::grainSpeed, 127, 1.0 },
        { TreeKeys::spatialPan, 64, 64.0 / 127 },
    };

    auto object = addObject ("Lead");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter.toString() + " " + juce::String (c.value));
        // Controller 64 is mapped again for each case, so the mappings of different parameters
        // collect on the object and earlier parameters move as well. Only the parameter of the
        // current case is checked.
        engine->setMapping (uuidOf (object), c.parameter, 64, -1);
        play ({ controller (1, 64, c.value) });

        // The type needs its own check, because a var holding an int or a text would also convert
        // to double in the line below.
        EXPECT_TRUE (object[c.parameter].isDouble());
        EXPECT_NEAR ((double) object[c.parameter], c.expected, 1.0e-9);
    }
}

TEST_F (MidiEngineInput, MappingChannelSelectsTheMessagesItAccepts)
{
    struct Case
    {
        int mappingChannel;
        int messageChannel;
        bool reacts;
    };

    // Mapping channels count from 0 and message channels from 1, so mapping 2 accepts message
    // channel 3, and 15 accepts 16. The neighbours 2 and 4 are there to catch a shift by one in
    // either direction.
    const Case cases[] = {
        { -1, 1, true }, { -1, 3, true }, { -1, 16, true }, { 2, 3, true },   { 2, 2, false },
        { 2, 4, false }, { 0, 1, true },  { 0, 2, false },  { 15, 16, true }, { 15, 15, false },
    };

    auto object = addObject ("Lead");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mappingChannel) + " <- " + juce::String (c.messageChannel));
        engine->setMapping (uuidOf (object), TreeKeys::gain, 7, c.mappingChannel);
        // Gain goes back to 1.0 for each case, so that 2.0 can only come from this case's message
        // and not from an earlier one.
        object.setProperty (TreeKeys::gain, 1.0, nullptr);
        play ({ controller (c.messageChannel, 7, 127) });

        EXPECT_EQ ((double) object[TreeKeys::gain], c.reacts ? 2.0 : 1.0);
    }
}

TEST_F (MidiEngineInput, OneControllerMovesEveryObjectMappedToIt)
{
    auto first = addObject ("First");
    auto second = addObject ("Second");
    auto unmapped = addObject ("Unmapped");
    first.appendChild (mapping (TreeKeys::gain, 30), nullptr);
    second.appendChild (mapping (TreeKeys::seqTempo, 30), nullptr);
    second.appendChild (mapping (TreeKeys::gain, 31), nullptr);

    // Value 0 lands on the low end of each range, 0.0 for gain and 20.0 for seqTempo. The second
    // object's gain sits on controller 31 and must stay, which shows that mappings act one by one
    // and not on the object as a whole.
    play ({ controller (5, 30, 0) });

    EXPECT_EQ ((double) first[TreeKeys::gain], 0.0);
    EXPECT_EQ ((double) second[TreeKeys::seqTempo], 20.0);
    EXPECT_EQ ((double) second[TreeKeys::gain], 1.0);
    EXPECT_EQ ((double) unmapped[TreeKeys::gain], 1.0);
}

TEST_F (MidiEngineInput, EditsHappenOnTheMessageThreadAndCanBeUndone)
{
    auto object = addObject ("Lead");
    object.appendChild (mapping (TreeKeys::playbackRate, 64), nullptr);
    // Drops whatever the setup recorded, so that the undo below can only take back what the
    // controller wrote.
    undoManager.clearUndoHistory();
    const auto before = object[TreeKeys::playbackRate];

    play ({ controller (1, 64, 127) }, false);
    EXPECT_EQ (object[TreeKeys::playbackRate], before) << "the input thread never touches the document";

    deliverPosted();
    EXPECT_EQ ((double) object[TreeKeys::playbackRate], 4.0);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (object[TreeKeys::playbackRate], before);
}

TEST_F (MidiEngineInput, MalformedMessagesAndTextPropertiesAreLeftAlone)
{
    auto object = addObject ("Lead");
    const auto uuid = uuidOf (object);
    object.appendChild (mapping (TreeKeys::gain, 20), nullptr);
    // A damaged session may map a controller to a text property.
    object.appendChild (mapping (TreeKeys::uuid, 21), nullptr);
    object.appendChild (mapping (TreeKeys::name, 21), nullptr);
    object.appendChild (mapping (TreeKeys::midiOutDevice, 21), nullptr);
    object.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);

    // Both raw messages are controllers on channel 1 with one data byte above 127. The first names
    // the mapped controller 20, so gain would move if its value were scaled. The note has number
    // 20 for the same reason: only its message type keeps it from gain.
    play ({
        juce::MidiMessage (0xb0, 20, 200), // value byte out of range
        juce::MidiMessage (0xb0, 150, 64), // controller byte out of range
        juce::MidiMessage::noteOn (1, 20, (juce::uint8) 100),
        controller (1, 21, 127),
    });

    EXPECT_EQ ((double) object[TreeKeys::gain], 1.0);
    EXPECT_EQ (object[TreeKeys::uuid].toString(), uuid);
    EXPECT_EQ (object[TreeKeys::name].toString(), "Lead");
    EXPECT_EQ (object[TreeKeys::midiOutDevice].toString(), "Synth");
}

TEST_F (MidiEngineInput, ObjectsArrivingWithMappingsReactAtOnce)
{
    auto original = addObject ("Lead");
    original.appendChild (mapping (TreeKeys::gain, 40), nullptr);

    struct Case
    {
        const char* what;
        std::function<juce::ValueTree()> arrive;
    };

    auto objects = space.getChildWithName (TreeKeys::objects);
    // The cases run in order on one document. During the second, the pasted copy is still there
    // with its own mapping to controller 40, so only the object a case returns is checked.
    const Case cases[] = {
        { "pasted copy",
          [&]
          {
              auto copy = original.createCopy();
              // createCopy duplicates the uuid with everything else. A fresh one keeps the two
              // objects apart for calls that find an object by its uuid.
              copy.setProperty (TreeKeys::uuid, juce::Uuid().toDashedString().removeCharacters ("-"), nullptr);
              objects.appendChild (copy, &undoManager);
              return copy;
          } },
        { "undone delete",
          [&]
          {
              original.setProperty (TreeKeys::gain, 1.0, nullptr);
              // Without a new transaction the undo could reach back to the insertion of the pasted
              // copy.
              undoManager.beginNewTransaction();
              objects.removeChild (original, &undoManager);
              play ({ controller (1, 40, 0) });
              EXPECT_EQ ((double) original[TreeKeys::gain], 1.0) << "a removed object is not moved";
              undoManager.undo();
              return original;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto object = c.arrive();
        object.setProperty (TreeKeys::gain, 1.0, nullptr);
        play ({ controller (1, 40, 127) });
        EXPECT_EQ ((double) object[TreeKeys::gain], 2.0);
    }
}

TEST_F (MidiEngineInput, OnlyTheCurrentSpaceIsMapped)
{
    auto here = addObject ("Here");
    here.appendChild (mapping (TreeKeys::gain, 50), nullptr);

    auto otherSpace = createDefaultSpace ("Space 2", juce::Colours::red);
    composition.insertSpace (otherSpace, -1);
    auto there = addObject ("There", otherSpace);
    there.appendChild (mapping (TreeKeys::gain, 50), nullptr);

    // Both objects are mapped to controller 50, so the choice of current space alone decides which
    // one moves.
    play ({ controller (1, 50, 0) });
    EXPECT_EQ ((double) here[TreeKeys::gain], 0.0);
    EXPECT_EQ ((double) there[TreeKeys::gain], 1.0);

    engine->setCurrentSpace (otherSpace);
    play ({ controller (1, 50, 127) });
    EXPECT_EQ ((double) here[TreeKeys::gain], 0.0);
    EXPECT_EQ ((double) there[TreeKeys::gain], 2.0);

    // An invalid tree means that no space is current. Value 64 would set gain to about 1.008, so a
    // mapping left over from the last space would show.
    engine->setCurrentSpace ({});
    play ({ controller (1, 50, 64) });
    EXPECT_EQ ((double) there[TreeKeys::gain], 2.0);
}

TEST_F (MidiEngineInput, PostedWorkDoesNothingOnceTheEngineIsGone)
{
    auto object = addObject ("Lead");
    object.appendChild (mapping (TreeKeys::gain, 60), nullptr);
    // Neither play delivers, so the edit for controller 60 and the learn caught by 61 are still
    // waiting when the engine is destroyed. The one mapping counted at the end is the one added by
    // hand here.
    play ({ controller (1, 60, 127) }, false);
    engine->startLearn (uuidOf (object), TreeKeys::seqTempo);
    play ({ controller (1, 61, 127) }, false);

    engine.reset();
    deliverPosted();

    EXPECT_EQ ((double) object[TreeKeys::gain], 1.0);
    EXPECT_EQ (countMappings (object), 1) << "the learn was not written";
}

//==============================================================================
using MidiEngineLearn = MidiEngineFixture;

TEST_F (MidiEngineLearn, TheNextControllerOnAnyChannelIsLearnedAndMovesNothing)
{
    auto mapped = addObject ("Mapped");
    auto learner = addObject ("Learner");
    // Controller 20 already drives this object, so its gain would jump to 2.0 if the learned
    // message were also handled as ordinary input.
    mapped.appendChild (mapping (TreeKeys::gain, 20), nullptr);
    LearnLog log;
    engine->addListener (&log);

    engine->startLearn (uuidOf (learner), TreeKeys::playbackRate);
    EXPECT_TRUE (engine->isLearning());
    play ({ controller (9, 20, 127) });

    EXPECT_FALSE (engine->isLearning());
    EXPECT_EQ ((double) mapped[TreeKeys::gain], 1.0) << "the learned message changes no parameter";
    EXPECT_EQ (log.calls, juce::StringArray (uuidOf (learner) + " playbackRate 20"));
    EXPECT_EQ (engine->getMappedCC (uuidOf (learner), TreeKeys::playbackRate), 20);
    const auto learned = learner.getChildWithName (TreeKeys::midiCCMapping);
    // The message came on channel 9, yet the mapping stores any channel; that is why channel 3 can
    // move the learner below.
    EXPECT_EQ ((int) learned[TreeKeys::midiChannel], -1);

    // From now on the controller moves both.
    play ({ controller (3, 20, 127) });
    EXPECT_EQ ((double) mapped[TreeKeys::gain], 2.0);
    EXPECT_EQ ((double) learner[TreeKeys::playbackRate], 4.0);
    engine->removeListener (&log);
}

TEST_F (MidiEngineLearn, CancelledOrReplacedLearnsMapOnlyTheLastTarget)
{
    auto object = addObject ("Lead");
    LearnLog log;
    engine->addListener (&log);

    engine->startLearn (uuidOf (object), TreeKeys::gain);
    engine->cancelLearn();
    play ({ controller (1, 11, 64) });
    EXPECT_EQ (countMappings (object), 0);

    engine->startLearn (uuidOf (object), TreeKeys::gain);
    // A second startLearn takes over without a cancel. Controller 12 completes it, and 13 follows
    // in the same play, before the message thread has handled anything, so the learn must already
    // be closed on the input side.
    engine->startLearn (uuidOf (object), TreeKeys::seqTempo);
    play ({ controller (1, 12, 64), controller (1, 13, 64) });

    EXPECT_EQ (log.calls, juce::StringArray (uuidOf (object) + " seqTempo 12"));
    EXPECT_EQ (engine->getMappedCC (uuidOf (object), TreeKeys::gain), -1);
    EXPECT_EQ (engine->getMappedCC (uuidOf (object), TreeKeys::seqTempo), 12);
    engine->removeListener (&log);
}

TEST_F (MidiEngineLearn, MappingEditsReplaceRemoveAndUndo)
{
    auto object = addObject ("Lead");
    const auto uuid = uuidOf (object);

    engine->setMapping (uuid, TreeKeys::gain, 5, -1);
    // An object has one mapping per parameter: the second call turns controller 5 into 6 and the
    // channel into 3, which is message channel 4, and leaves a single node.
    engine->setMapping (uuid, TreeKeys::gain, 6, 3);
    EXPECT_EQ (countMappings (object), 1);
    EXPECT_EQ (engine->getMappedCC (uuid, TreeKeys::gain), 6);
    EXPECT_EQ (engine->getMappedCC (uuid, TreeKeys::seqTempo), -1);
    EXPECT_EQ (engine->getMappedCC ("no such object", TreeKeys::gain), -1);

    // Limits the undo below to the removal, so that the mapping to controller 6 returns and not
    // some earlier state.
    undoManager.beginNewTransaction();
    engine->removeMapping (uuid, TreeKeys::gain);
    EXPECT_EQ (engine->getMappedCC (uuid, TreeKeys::gain), -1);
    play ({ controller (4, 6, 127) });
    EXPECT_EQ ((double) object[TreeKeys::gain], 1.0);

    undoManager.undo();
    EXPECT_EQ (engine->getMappedCC (uuid, TreeKeys::gain), 6);
    play ({ controller (4, 6, 127) });
    EXPECT_EQ ((double) object[TreeKeys::gain], 2.0);

    // No object has this uuid, so there is nothing to compare afterwards; the call only has to
    // return.
    engine->setMapping ("no such object", TreeKeys::gain, 5, -1);
}

//==============================================================================
using MidiEngineOutput = MidiEngineFixture;

TEST_F (MidiEngineOutput, DocumentPositionsAreSentAsControllersOnChannelOne)
{
    // The wanted device is listed second, so taking the first output instead of the named one
    // would fail.
    devices->outputs = { "Other", "Synth" };
    auto object = addObject ("Lead");
    object.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);
    object.setProperty (TreeKeys::midiOutCCX, 10, nullptr);
    object.setProperty (TreeKeys::midiOutCCY, 11, nullptr);
    object.setProperty (TreeKeys::midiOutCCZ, 12, nullptr);

    struct Case
    {
        const juce::Identifier& position;
        double value;
        int controllerNumber;
        int controllerValue;
    };

    // Fractions are cut off, not rounded: 0.999 * 127 is 126.87 and is sent as 126, and 0.25 * 127
    // is 31.75 and is sent as 31. Positions outside 0 to 1 are limited first, so 1.5 gives 127 and
    // -0.25 gives 0. Values that follow each other on one axis differ, because ValueTree does not
    // report setting an equal value.
    const Case cases[] = {
        { TreeKeys::posY, 1.0, 11, 127 }, { TreeKeys::posY, 0.999, 11, 126 }, { TreeKeys::posY, 0.0, 11, 0 },
        { TreeKeys::posX, 0.6, 10, 76 },  { TreeKeys::posZ, 0.25, 12, 31 },   { TreeKeys::posX, 1.5, 10, 127 },
        { TreeKeys::posZ, -0.25, 12, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString() + " " + juce::String (c.value));
        devices->sent.clear();
        object.setProperty (c.position, c.value, &undoManager);

        // The message loop has not run since the edit, so the message must go out within
        // setProperty. ASSERT ends the test here because front() needs a list that is not empty.
        ASSERT_EQ (devices->sent["Synth"].size(), 1u);
        const auto& message = devices->sent["Synth"].front();
        EXPECT_TRUE (message.isController());
        EXPECT_EQ (message.getChannel(), 1);
        EXPECT_EQ (message.getControllerNumber(), c.controllerNumber);
        EXPECT_EQ (message.getControllerValue(), c.controllerValue);
    }

    EXPECT_EQ (devices->outputOpenings, 1) << "the output stays open";
    EXPECT_TRUE (devices->sent["Other"].empty());
}

TEST_F (MidiEngineOutput, OnlyPositionChangesOfObjectsWithAControllerAndADeviceAreSent)
{
    devices->outputs = { "Synth" };
    auto object = addObject ("Lead");
    object.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);
    object.setProperty (TreeKeys::midiOutCCY, 11, nullptr);

    auto path = createDefaultSpaceObject ("Path", (int) ObjectType::Path);
    space.getChildWithName (TreeKeys::objects).appendChild (path, nullptr);
    // The point names a controller and a device just as an object does, so only its being a path
    // point keeps it silent.
    juce::ValueTree point (TreeKeys::pathPoint);
    point.setProperty (TreeKeys::midiOutCCY, 11, nullptr);
    point.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);
    path.appendChild (point, nullptr);

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };

    const Case cases[] = {
        { "another property", [&] { object.setProperty (TreeKeys::gain, 0.3, nullptr); } },
        { "an axis without a controller", [&] { object.setProperty (TreeKeys::posX, 0.3, nullptr); } },
        { "a path point moved", [&] { point.setProperty (TreeKeys::posY, 0.3, nullptr); } },
        { "a position that is not a number",
          [&] { object.setProperty (TreeKeys::posY, std::numeric_limits<double>::quiet_NaN(), nullptr); } },
        { "the controller switched off",
          [&]
          {
              object.setProperty (TreeKeys::midiOutCCY, -1, nullptr);
              object.setProperty (TreeKeys::posY, 0.4, nullptr);
              // Restoring the setting lets the next case start from an object that is able to
              // send, so each silence has a single cause. The restoring edit must send nothing
              // either.
              object.setProperty (TreeKeys::midiOutCCY, 11, nullptr);
          } },
        { "no device named",
          [&]
          {
              object.setProperty (TreeKeys::midiOutDevice, "", nullptr);
              object.setProperty (TreeKeys::posY, 0.5, nullptr);
              object.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        // The list is not cleared between cases, so one stray message also fails the cases after
        // it; the first trace reported is the one to follow.
        EXPECT_TRUE (devices->sent["Synth"].empty());
    }
}

TEST_F (MidiEngineOutput, AnAbsentDeviceIsOpenedOnceItIsConnected)
{
    auto object = addObject ("Lead");
    object.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);
    object.setProperty (TreeKeys::midiOutCCX, 10, nullptr);

    object.setProperty (TreeKeys::posX, 0.2, nullptr);
    EXPECT_EQ (devices->outputOpenings, 0);
    // The map itself can be checked here because nothing has indexed it yet; reading sent["Synth"]
    // would add an empty entry.
    EXPECT_TRUE (devices->sent.empty());
    EXPECT_TRUE (engine->getOutputDeviceNames().isEmpty());

    devices->outputs.add ("Synth");
    EXPECT_EQ (engine->getOutputDeviceNames(), juce::StringArray ("Synth"));
    // One message is expected in all: the 0.2 set while the device was absent is dropped, not kept
    // until it appears.
    object.setProperty (TreeKeys::posX, 1.0, nullptr);
    ASSERT_EQ (devices->sent["Synth"].size(), 1u);
    EXPECT_EQ (devices->sent["Synth"].front().getControllerValue(), 127);
}

TEST_F (MidiEngineOutput, ObjectsOfOtherSpacesSendNothing)
{
    devices->outputs = { "Synth" };
    auto otherSpace = createDefaultSpace ("Space 2", juce::Colours::red);
    composition.insertSpace (otherSpace, -1);
    // This object has all it needs to send, so only its space not being the current one holds it
    // back.
    auto there = addObject ("There", otherSpace);
    there.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);
    there.setProperty (TreeKeys::midiOutCCX, 10, nullptr);

    there.setProperty (TreeKeys::posX, 0.7, nullptr);
    EXPECT_TRUE (devices->sent.empty());

    engine->setCurrentSpace (otherSpace);
    // The value differs from 0.7 so that ValueTree reports a change. A count of one also shows
    // that switching spaces sends no positions by itself.
    there.setProperty (TreeKeys::posX, 0.8, nullptr);
    EXPECT_EQ (devices->sent["Synth"].size(), 1u);
}

//==============================================================================
using MidiEngineDevices = MidiEngineFixture;

TEST_F (MidiEngineDevices, EveryInputThatOpensIsStartedAndClosedAgain)
{
    for (const auto* name : { "Keys", "Broken", "Pads" })
        devices->inputs.add (juce::MidiDeviceInfo (name, juce::String (name).toLowerCase() + "-id"));
    // Matches the identifier that the loop above derives from the name "Broken", so two of the
    // three inputs open.
    devices->inputsThatFail = { "broken-id" };

    engine->openAllInputs();
    EXPECT_EQ (engine->getNumOpenInputs(), 2);
    EXPECT_EQ (devices->inputsRunning, 2);

    engine->openAllInputs();
    EXPECT_EQ (devices->inputsOpen, 2) << "opening again closes the earlier inputs first";

    engine->closeAllInputs();
    EXPECT_EQ (devices->inputsOpen, 0);

    engine->openAllInputs();
    // Destroys the engine while inputs are open, so its destructor has to close them. The fixture
    // still holds the State, so the count can be read afterwards.
    engine.reset();
    EXPECT_EQ (devices->inputsOpen, 0);
}

// No access object is passed, so the engine uses the machine's own devices. The expected counts
// are asked from JUCE at run time, since a machine may have none, and the input count holds only
// where every listed input can be opened.
TEST (MidiEngineSystemDevices, WorksWithWhateverDevicesTheMachineHas)
{
    Composition composition (nullptr);
    MidiEngine engine (composition);
    engine.openAllInputs();
    EXPECT_EQ (engine.getNumOpenInputs(), juce::MidiInput::getAvailableDevices().size());
    EXPECT_EQ (engine.getOutputDeviceNames().size(), juce::MidiOutput::getAvailableDevices().size());
    engine.setCurrentSpace (composition.getCurrentSpace());
    engine.closeAllInputs();
}
} // namespace
