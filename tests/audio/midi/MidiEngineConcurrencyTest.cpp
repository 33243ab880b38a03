#include "audio/midi/MidiEngine.h"

#include "FakeMidiDevices.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct LearnLogAcrossThreads : MidiEngine::Listener
{
    void midiLearnCompleted (const juce::String& uuid, const juce::Identifier& parameter, int) override
    {
        learned.add (uuid + " " + parameter.toString());
    }

    juce::StringArray learned;
};

// An input thread sends controllers without pause while the message thread
// starts and cancels learns for two different targets and edits mappings
// (each edit rebuilds the table). A learn must always map a whole target,
// never the object of one with the parameter of the other; the thread
// sanitizer checks the hand-over of the table and the learn target.
TEST (MidiEngineConcurrency, LearnsAndTableRebuildsWhileControllersArrive)
{
    juce::UndoManager undoManager;
    Composition composition (&undoManager);
    auto objects = composition.getCurrentSpace().getChildWithName (TreeKeys::objects);
    auto first = createDefaultSpaceObject ("First", (int) ObjectType::WaveLooper);
    auto second = createDefaultSpaceObject ("Second", (int) ObjectType::StepSequencer);
    objects.appendChild (first, nullptr);
    objects.appendChild (second, nullptr);
    const auto firstUuid = first[TreeKeys::uuid].toString();
    const auto secondUuid = second[TreeKeys::uuid].toString();

    MidiEngine engine (composition, std::make_unique<FakeMidiDevices> (std::make_shared<FakeMidiDevices::State>()));
    engine.setCurrentSpace (composition.getCurrentSpace());
    LearnLogAcrossThreads log;
    engine.addListener (&log);

    std::atomic<bool> done{ false };
    std::thread midiThread (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1 + i % 16, 100 + i % 8, i % 128));
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            }
        });

    for (int round = 0; round < 300; ++round)
    {
        if (round % 2 == 0)
            engine.startLearn (firstUuid, TreeKeys::gain);
        else
            engine.startLearn (secondUuid, TreeKeys::seqTempo);

        if (round % 3 == 0)
            engine.cancelLearn();

        engine.setMapping (round % 2 == 0 ? firstUuid : secondUuid, TreeKeys::playbackRate, 100 + round % 8, -1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Whether the input thread ran during any of those learns is the
    // system's choice; a learn left open is completed by the next controller.
    engine.startLearn (firstUuid, TreeKeys::gain);
    EXPECT_TRUE (runUntil ([&] { return !log.learned.isEmpty(); }, 60000)) << "no learn was ever completed";

    done = true;
    midiThread.join();
    engine.cancelLearn();
    ASSERT_TRUE (deliverPendingMessages());

    for (const auto& learned : log.learned)
        EXPECT_TRUE (learned == firstUuid + " gain" || learned == secondUuid + " seqTempo") << learned;

    engine.removeListener (&log);
}
} // namespace
