// Sound files read in the background: a Space goes live at once with its
// objects silent, each object is given its file on the message thread once
// the file is ready, and files no longer wanted (a Space left, a file chosen
// again) never reach an object. The audio thread meanwhile renders on, and
// the hand-over takes the engine's lock only to trade sound engines.

#include "support/EngineHarness.h"
#include "support/MessageLoop.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct BackgroundSounds : ::testing::Test
{
    BackgroundSounds() { h.engine->setDecodingInBackground (true); }

    juce::String uuidOf (const juce::ValueTree& object) const { return object[TreeKeys::uuid].toString(); }

    int samplesHeldBy (const juce::ValueTree& object) const
    {
        const auto* sound = h.engine->getSoundEngine (uuidOf (object));
        return sound != nullptr ? sound->getAudio().getNumSamples() : -1;
    }

    float firstSampleOf (const juce::ValueTree& object) const
    {
        const auto* sound = h.engine->getSoundEngine (uuidOf (object));
        return sound != nullptr && sound->getAudio().getNumSamples() > 0 ? sound->getAudio().getSample (0, 0) : 0.0f;
    }

    bool allRead() const { return h.engine->getSoundReadingProgress().isIdle(); }

    EngineHarness h;
};

// The Space is there at once, silent, with the reading under way; then every
// readable file reaches its object, the transport already running, and the
// one that is not audio is named once all have been tried.
TEST_F (BackgroundSounds, ASpaceGoesLiveAtOnceAndEachObjectSoundsOnceItsFileIsRead)
{
    const auto notes = h.folder / "notes.wav";
    ASSERT_TRUE (notes.replaceWithText ("not a sound"));

    juce::Array<juce::ValueTree> loopers;
    for (const auto level : { 0.1f, 0.2f, 0.3f })
        loopers.add (h.add (h.makeDcLooper (level, 0.5f)));
    auto unreadable = h.makeObject ((int) ObjectType::WaveLooper, 0.5f, 1.0f, 0.0f);
    unreadable.setProperty (TreeKeys::audioFile, notes.getFullPathName(), nullptr);
    h.add (unreadable);

    h.play();
    h.start();

    // Nothing has been handed over yet: that happens on the message loop.
    const auto reading = h.engine->getSoundReadingProgress();
    EXPECT_EQ (reading.done, 0);
    EXPECT_EQ (reading.total, 4);
    for (const auto& looper : loopers)
        EXPECT_EQ (samplesHeldBy (looper), 0);
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (h.render (4)), 0.0);

    int toldRead = 0;
    h.engine->whenSoundsAreRead ([&] { ++toldRead; });
    EXPECT_EQ (toldRead, 0);

    ASSERT_TRUE (runUntil ([&] { return allRead(); }));
    EXPECT_EQ (toldRead, 1);
    for (int i = 0; i < loopers.size(); ++i)
        EXPECT_NEAR (firstSampleOf (loopers[i]), 0.1f * (float) (i + 1), 1.0e-3f);
    EXPECT_EQ (samplesHeldBy (unreadable), 0);

    const auto warnings = h.engine->takeSoundLoadWarnings();
    ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (warnings[0].startsWith (notes.getFullPathName())) << warnings[0];

    // The transport was running: the loopers play from their loop starts.
    EXPECT_GT (SignalMeasure::peakOfAllChannels (h.render (8)), 0.1);

    // With nothing left to read, the call back comes at once.
    h.engine->whenSoundsAreRead ([&] { ++toldRead; });
    EXPECT_EQ (toldRead, 2);
}

// Files no longer wanted never reach an object: a Space left while its files
// are read, and a file chosen again before the first choice was read.
TEST_F (BackgroundSounds, FilesNoLongerWantedNeverReachAnObject)
{
    auto left = h.add (h.makeDcLooper (0.1f, 0.5f));
    h.start();

    auto next = h.addSpace();
    auto arriving = h.add (h.makeDcLooper (0.2f, 0.5f), next);
    h.composition.setCurrentSpaceIndex (1);
    h.engine->setCurrentSpace (next);

    auto rechosen = arriving;
    rechosen.setProperty (TreeKeys::audioFile, h.dcFile (0.3f).getFullPathName(), nullptr);
    rechosen.setProperty (TreeKeys::audioFile, h.dcFile (0.4f).getFullPathName(), nullptr);

    ASSERT_TRUE (runUntil ([&] { return allRead(); }));
    EXPECT_EQ (h.engine->getSoundEngine (uuidOf (left)), nullptr) << "the Space left still plays";
    EXPECT_NEAR (firstSampleOf (arriving), 0.4f, 1.0e-3f);
    EXPECT_TRUE (h.engine->takeSoundLoadWarnings().isEmpty());

    // Only the file heard is held in memory once the others are let go.
    ASSERT_TRUE (runUntil ([&] { return h.engine->getDecodedAudioBytes() == (juce::int64) (2.0 * h.sampleRate) * 4; }))
        << h.engine->getDecodedAudioBytes();
}

// An offline render, or a save that must hear what it copies, waits for the
// files and gets them all before going on, without the message loop.
TEST_F (BackgroundSounds, FinishingTheReadingGivesEveryFileAtOnce)
{
    auto first = h.add (h.makeDcLooper (0.1f, 0.5f));
    auto second = h.add (h.makeDcLooper (0.2f, 0.5f));
    h.start();

    h.engine->finishReadingSounds();
    EXPECT_TRUE (allRead());
    EXPECT_NEAR (firstSampleOf (first), 0.1f, 1.0e-3f);
    EXPECT_NEAR (firstSampleOf (second), 0.2f, 1.0e-3f);
}

// A sound card's thread renders on while Spaces full of files are opened and
// left again and again: it is never held up by a read (its blocks keep
// coming), never sees a half-given file, and every file ends up where it is
// wanted. Run under ThreadSanitizer.
TEST_F (BackgroundSounds, TheAudioThreadRendersOnWhileFilesArriveAndAreDropped)
{
    for (int i = 0; i < 6; ++i)
        h.add (h.makeDcLooper (0.05f * (float) (i + 1), (float) i / 6.0f));
    auto other = h.addSpace();
    for (int i = 0; i < 6; ++i)
        h.add (h.makeDcLooper (0.01f * (float) (i + 1), (float) i / 6.0f), other);

    h.play();
    h.start();

    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 };
    std::atomic<bool> nonFinite{ false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, h.blockSize);
            const juce::AudioIODeviceCallbackContext context{};
            while (running)
            {
                h.engine->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, h.blockSize, context);
                nonFinite = nonFinite || !SignalMeasure::allFinite (block);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    for (int round = 0; round < 10; ++round)
    {
        h.composition.setCurrentSpaceIndex (round % 2);
        h.engine->setCurrentSpace (h.composition.getCurrentSpace());
        // Some rounds leave before anything arrives, others once it all has.
        if (round % 3 == 2)
            EXPECT_TRUE (runUntil ([&] { return allRead(); }));
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    ASSERT_TRUE (runUntil ([&] { return allRead(); }));
    const auto seen = blocks.load();
    EXPECT_TRUE (runUntil ([&] { return blocks.load() > seen + 10; })) << "the audio thread stopped";
    running = false;
    audio.join();

    EXPECT_FALSE (nonFinite.load());
    for (const auto& looper : h.objects())
        EXPECT_GT (samplesHeldBy (looper), 0) << looper[TreeKeys::name].toString();
}
} // namespace
