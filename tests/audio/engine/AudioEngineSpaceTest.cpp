#include "support/EngineHarness.h"
#include "support/MessageLoop.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
constexpr int spaceBlockSize = 512;
constexpr double progressPerBlock = 512.0 / 14400.0; // 0.3 s at 48 kHz

float lastSampleOfBlock (const juce::AudioBuffer<float>& buffer, int channel, int blockIndex)
{
    return buffer.getSample (channel, blockIndex * spaceBlockSize + spaceBlockSize - 1);
}
} // namespace

// A Space switch fades the old Space out with cos and the new one in with sin
// over 0.3 s: at 48 kHz and blocks of 512 the fade ends in the 29th block.
TEST (AudioEngineCrossfade, OldSpaceFadesOutAndNewSpaceFadesInWithEqualPowerOverThirtyMilliseconds)
{
    struct Case
    {
        const char* name;
        bool soundInOld; // hard left in the old Space, else hard right in the new one
    };

    for (const auto& c : { Case{ "fade out", true }, Case{ "fade in", false } })
    {
        SCOPED_TRACE (c.name);
        EngineHarness h;
        auto other = h.addSpace();

        if (c.soundInOld)
            h.add (h.makeDcLooper (0.05f, 0.0f));
        else
            h.add (h.makeDcLooper (0.05f, 1.0f), other);

        h.start();
        h.play();
        const auto settledOld = h.render (20);
        h.engine->setCurrentSpace (other);
        const auto fade = h.render (28);
        EXPECT_TRUE (h.engine->isCrossfadeActive());
        const auto last = h.render (1);
        EXPECT_FALSE (h.engine->isCrossfadeActive());
        const auto after = h.render (10);

        const int channel = c.soundInOld ? 0 : 1;
        const double reference = c.soundInOld ? lastSampleOfBlock (settledOld, 0, 19) : lastSampleOfBlock (after, 1, 9);
        ASSERT_GT (reference, 0.01);

        for (int k = 0; k < 28; ++k)
        {
            const double progress = (k + 1) * progressPerBlock;
            const double expected = c.soundInOld ? std::cos (progress * juce::MathConstants<double>::halfPi)
                                                 : std::sin (progress * juce::MathConstants<double>::halfPi);
            EXPECT_NEAR (lastSampleOfBlock (fade, channel, k) / reference, expected, 2.0e-3) << "block " << k + 1;
        }

        // The 29th block: the old Space is gone and the new one at full level.
        EXPECT_NEAR (lastSampleOfBlock (last, channel, 0) / reference, c.soundInOld ? 0.0 : 1.0, 1.0e-3);
    }
}

TEST (AudioEngineCrossfade, OutgoingObjectsAreReleasedOnTheMessageThreadAfterTheFade)
{
    EngineHarness h;
    auto other = h.addSpace();
    h.add (h.makeDcLooper (0.05f, 0.0f));
    h.start();
    h.play();
    h.render (2);
    h.engine->setCurrentSpace (other);
    h.render (29);
    EXPECT_TRUE (h.engine->hasOutgoingObjects());
    EXPECT_TRUE (runUntil ([&] { return !h.engine->hasOutgoingObjects(); }));
}

TEST (AudioEngineCrossfade, NoFadeWithoutARunningDeviceOrWithAZeroTime)
{
    struct Case
    {
        const char* name;
        bool deviceRunning;
        float seconds;
    };

    for (const auto& c : { Case{ "stopped device", false, 0.3f }, Case{ "zero time", true, 0.0f } })
    {
        SCOPED_TRACE (c.name);
        EngineHarness h;
        auto other = h.addSpace();
        h.add (h.makeDcLooper (0.05f, 0.0f));
        h.add (h.makeDcLooper (0.05f, 1.0f), other);
        h.engine->setCrossfadeTime (c.seconds);

        if (c.deviceRunning)
            h.start();
        else
            h.engine->setCurrentSpace (h.space());

        h.play();
        h.engine->setCurrentSpace (other);
        EXPECT_FALSE (h.engine->isCrossfadeActive());
        EXPECT_FALSE (h.engine->hasOutgoingObjects());

        if (!c.deviceRunning)
            h.engine->audioDeviceAboutToStart (h.device.get());

        // The new Space plays at full level from its first block, the old one not at all.
        const auto out = h.render (10);
        EXPECT_LT (std::abs (lastSampleOfBlock (out, 0, 9)), 1.0e-4);
        EXPECT_GT (lastSampleOfBlock (out, 1, 0), 0.01);
    }
}

// Two switches in quick succession: the first Space is cut at the second
// switch, the second one fades out from where it was.
TEST (AudioEngineCrossfade, ASecondSwitchReleasesTheFirstSpaceAtOnce)
{
    EngineHarness h;
    auto second = h.addSpace();
    auto third = h.addSpace();
    h.add (h.makeDcLooper (0.05f, 0.0f));         // left, Space 1
    h.add (h.makeDcLooper (0.05f, 1.0f), second); // right, Space 2
    h.start();
    h.play();
    const auto settled = h.render (10);
    const float left = lastSampleOfBlock (settled, 0, 9);

    h.engine->setCurrentSpace (second);
    const auto halfway = h.render (10);
    EXPECT_GT (lastSampleOfBlock (halfway, 0, 9), 0.1f * left);

    h.engine->setCurrentSpace (third);
    const auto after = h.render (3);
    EXPECT_LT (std::abs (lastSampleOfBlock (after, 0, 0)), 1.0e-4f * left + 1.0e-6f);
    // Space 2 fades out over a new full fade (it had faded in over 10 blocks).
    EXPECT_GT (lastSampleOfBlock (after, 1, 0), 0.0f);
    EXPECT_TRUE (h.engine->isCrossfadeActive());
}

// While the transport is stopped the output is silent, but the crossfade,
// paths and oscillators move on; the play position stays at 0.
TEST (AudioEngineTransport, StoppedTransportIsSilentWhileModulationAndTheCrossfadeMoveOn)
{
    EngineHarness h;
    auto other = h.addSpace();
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    EngineHarness::addLfo (looper, TreeKeys::posX.toString(), 2.0f, 1.0f);
    h.start();

    float x0 = 0, y0 = 0, z0 = 0;
    h.render (1);
    ASSERT_TRUE (h.engine->getModulatedPosition (looper[TreeKeys::uuid].toString(), x0, y0, z0));
    const auto out = h.render (5);
    float x1 = 0, y1 = 0, z1 = 0;
    h.engine->getModulatedPosition (looper[TreeKeys::uuid].toString(), x1, y1, z1);

    EXPECT_EQ (SignalMeasure::peakOfAllChannels (out), 0.0);
    EXPECT_NE (x0, x1);
    EXPECT_EQ (h.engine->getTransport().getPosition(), 0.0);

    h.engine->setCurrentSpace (other);
    h.render (30);
    EXPECT_FALSE (h.engine->isCrossfadeActive());
}

// A busy lock gives a silent block in which nothing advances.
TEST (AudioEngineTransport, ABusyLockGivesASilentBlockInWhichNothingMoves)
{
    EngineHarness h;
    auto other = h.addSpace();
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    EngineHarness::addLfo (looper, TreeKeys::posX.toString(), 2.0f, 1.0f);
    h.start();
    h.play();
    h.render (4);
    h.engine->setCurrentSpace (other);
    h.render (2);

    const auto uuid = looper[TreeKeys::uuid].toString();
    const double progressBefore = h.engine->getCrossfadeProgress();
    const double positionBefore = h.engine->getTransport().getPosition();
    const float lfoBefore = h.engine->getLfoModulation (uuid, TreeKeys::posX);
    const int missedBefore = h.engine->getMissedBlockCount();

    juce::AudioBuffer<float> out;
    {
        const EngineLock::ScopedLockType held (h.engine->getLock());
        std::thread audio ([&] { out = h.render (1); });
        audio.join();
    }

    EXPECT_EQ (SignalMeasure::peakOfAllChannels (out), 0.0);
    EXPECT_EQ (h.engine->getMissedBlockCount(), missedBefore + 1);
    EXPECT_EQ (h.engine->getCrossfadeProgress(), progressBefore);
    EXPECT_EQ (h.engine->getTransport().getPosition(), positionBefore);
    EXPECT_EQ (h.engine->getLfoModulation (uuid, TreeKeys::posX), lfoBefore);

    h.render (1);
    EXPECT_GT (h.engine->getTransport().getPosition(), positionBefore);
}

// One output channel gets the left mix; channels past the second get silence.
TEST (AudioEngineOutput, DevicesWithOneOrManyOutputChannels)
{
    for (const int outputs : { 1, 4 })
    {
        SCOPED_TRACE (outputs);
        EngineHarness h (48000.0, 512, outputs);
        h.add (h.makeDcLooper (0.05f, 0.0f)); // hard left
        h.start();
        h.play();
        const auto out = h.render (10);
        EXPECT_GT (out.getSample (0, 10 * 512 - 1), 0.01f);

        for (int c = 1; c < outputs; ++c)
            EXPECT_LT (SignalMeasure::peak (out, c, 5 * 512), 1.0e-4);
    }
}

// The old Space's objects keep the same 0..2 gain limit while they fade out.
TEST (AudioEngineCrossfade, FadingObjectsKeepTheGainLimit)
{
    EngineHarness h;
    auto other = h.addSpace();
    auto loud = h.makeDcLooper (0.02f, 0.0f);
    loud.setProperty (TreeKeys::gain, 5.0, nullptr);
    h.add (loud);
    h.start();
    h.play();
    const float settled = lastSampleOfBlock (h.render (10), 0, 9);

    h.engine->setCurrentSpace (other);
    const auto fade = h.render (1);
    EXPECT_NEAR (lastSampleOfBlock (fade, 0, 0) / settled, std::cos (progressPerBlock * juce::MathConstants<double>::halfPi),
                 2.0e-3);
}

// Loading a session while sound plays: the old Space is dropped at once and
// the loaded one fades in from silence, with nothing left fading out.
TEST (AudioEngineCrossfade, ALoadWhilePlayingFadesTheLoadedSessionInFromSilence)
{
    EngineHarness h;
    h.add (h.makeDcLooper (0.05f, 0.0f));
    h.start();
    h.play();
    h.render (10);

    // The session to load: one sound hard right.
    juce::UndoManager otherUndo;
    Composition saved (&otherUndo);
    auto object = h.makeDcLooper (0.05f, 1.0f);
    saved.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
    const auto folder = h.folder / "Loaded";
    folder.createDirectory();
    ASSERT_TRUE (ValueTreeJson::saveToFile (saved.getTree(), folder.getChildFile (SessionManager::sessionFileName)));

    SessionManager sessions (h.composition, *h.engine);
    ASSERT_TRUE (sessions.loadSessionFrom (folder));
    EXPECT_FALSE (h.engine->hasOutgoingObjects());
    EXPECT_TRUE (h.engine->isCrossfadeActive());

    const auto out = h.render (30);
    EXPECT_LT (std::abs (lastSampleOfBlock (out, 0, 0)), 1.0e-4f);
    const float full = lastSampleOfBlock (out, 1, 29);
    EXPECT_GT (full, 0.01f);
    EXPECT_NEAR (lastSampleOfBlock (out, 1, 0) / full, std::sin (progressPerBlock * juce::MathConstants<double>::halfPi), 2.0e-3);
}
