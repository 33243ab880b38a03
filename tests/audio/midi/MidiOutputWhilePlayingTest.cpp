#include "audio/midi/MidiEngine.h"

#include "FakeMidiDevices.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"
#include "support/EngineHarness.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

// Controller output with the audio engine playing: only positions the user
// writes into the document are sent. Paths, oscillators and gravity move an
// object while it plays without changing the document, and send nothing.
TEST (MidiOutputWhilePlaying, OnlyDocumentEditsOfPositionsAreSent)
{
    EngineHarness h;
    auto devices = std::make_shared<FakeMidiDevices::State>();
    devices->outputs = { "Synth" };
    MidiEngine midi (h.composition, std::make_unique<FakeMidiDevices> (devices));
    midi.setCurrentSpace (h.space());

    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f));
    PathPoints::append (path, 0.0, 0.1, 0.2, nullptr);
    PathPoints::append (path, 1.0, 0.9, 0.2, nullptr);

    auto mover = h.makeDcLooper (0.05f, 0.5f, 0.5f, 0.5f);
    mover.setProperty (TreeKeys::linkedPathUUID, path[TreeKeys::uuid], nullptr);
    mover.setProperty (TreeKeys::pathSpeed, 5.0, nullptr);
    mover.setProperty (TreeKeys::pathLooping, true, nullptr);
    mover.setProperty (TreeKeys::pathFollowing, true, nullptr);
    mover.setProperty (TreeKeys::gravRecvPosZ, (int) GravityReceiveMode::Attract, nullptr);
    mover.setProperty (TreeKeys::midiOutDevice, "Synth", nullptr);
    mover.setProperty (TreeKeys::midiOutCCX, 10, nullptr);
    mover.setProperty (TreeKeys::midiOutCCY, 11, nullptr);
    mover.setProperty (TreeKeys::midiOutCCZ, 12, nullptr);
    EngineHarness::addLfo (mover, TreeKeys::posX.toString(), 4.0f, 0.3f);
    h.add (mover);

    auto attractor = h.makeDcLooper (0.0f, 0.5f, 0.5f, 0.5f);
    attractor.setProperty (TreeKeys::gravity, 1.0, nullptr);
    h.add (attractor);

    h.start();
    h.play();
    const auto uuid = mover[TreeKeys::uuid].toString();

    // Two seconds of play, with the message loop running between blocks so
    // that anything the engine posts is handled.
    float lowestX = 1.0f, highestX = 0.0f, lowestY = 1.0f, highestY = 0.0f, highestZ = 0.0f;

    for (int block = 0; block < 190; ++block)
    {
        h.render (1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        float x = 0, y = 0, z = 0;
        ASSERT_TRUE (h.engine->getModulatedPosition (uuid, x, y, z));
        lowestX = juce::jmin (lowestX, x);
        highestX = juce::jmax (highestX, x);
        lowestY = juce::jmin (lowestY, y);
        highestY = juce::jmax (highestY, y);
        highestZ = juce::jmax (highestZ, z);
    }

    // The object did move on all three axes while playing...
    EXPECT_GT (highestX - lowestX, 0.5f);
    EXPECT_GT (highestY - lowestY, 0.5f);
    EXPECT_GT (highestZ, 0.3f) << "the path keeps z at 0.2; the attractor pulls it up";
    // ...and neither the document nor the device heard about it.
    EXPECT_EQ ((double) mover[TreeKeys::posX], 0.5);
    EXPECT_TRUE (devices->sent["Synth"].empty());

    // One edit of the document's position sends one controller.
    mover.setProperty (TreeKeys::posX, 0.25, &h.undo);
    h.render (4);
    ASSERT_TRUE (deliverPendingMessages());

    ASSERT_EQ (devices->sent["Synth"].size(), 1u);
    const auto& message = devices->sent["Synth"].front();
    EXPECT_TRUE (message.isController());
    EXPECT_EQ (message.getChannel(), 1);
    EXPECT_EQ (message.getControllerNumber(), 10);
    EXPECT_EQ (message.getControllerValue(), 31);
}
