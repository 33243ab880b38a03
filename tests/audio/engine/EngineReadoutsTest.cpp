#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
const EngineReadouts::ObjectFrame* frameOf (const std::vector<EngineReadouts::ObjectFrame>& frames, const juce::ValueTree& object)
{
    for (const auto& frame : frames)
        if (frame.uuid == uuidOf (object))
            return &frame;

    return nullptr;
}

float highest (const std::vector<float>& values)
{
    return values.empty() ? 0.0f : *std::max_element (values.begin(), values.end());
}
} // namespace

// A record the interface holds keeps its content when the engine replaces
// the sound it was read from (under AddressSanitizer a record pointing into
// the freed sound engine fails here).
TEST (EngineReadouts, RecordsHeldByTheInterfaceOutliveTheSoundTheyCameFrom)
{
    EngineHarness h;
    auto looper = h.add (h.makeDcLooper (0.5f, 0.5f));
    auto sequencer = h.add (EngineHarness::makeObject ((int) ObjectType::StepSequencer, 0.5f, 0.5f, 0.5f));
    h.start();

    EngineReadouts::WaveformDisplayInfo waveform;
    ASSERT_TRUE (h.engine->getWaveformDisplayInfo (uuidOf (looper), waveform));
    ASSERT_FALSE (waveform.waveform.empty());
    EXPECT_NEAR (highest (waveform.waveform), 0.5f, 0.01f);

    EngineReadouts::SequencerDisplayInfo steps;
    ASSERT_TRUE (h.engine->getSequencerDisplayInfo (uuidOf (sequencer), steps));
    const auto pattern = steps.pattern;
    ASSERT_FALSE (pattern.empty());

    // The looper's sound engine is swapped for one with a quieter file, and
    // the sequencer's set is destroyed with its object.
    h.engine->loadAudioFileForObject (uuidOf (looper), h.dcFile (0.1f));
    h.objects().removeChild (sequencer, nullptr);
    h.render (2);

    EXPECT_NEAR (highest (waveform.waveform), 0.5f, 0.01f);
    EXPECT_EQ (steps.pattern, pattern);

    EngineReadouts::WaveformDisplayInfo fresh;
    ASSERT_TRUE (h.engine->getWaveformDisplayInfo (uuidOf (looper), fresh));
    EXPECT_NEAR (highest (fresh.waveform), 0.1f, 0.01f);
    EXPECT_FALSE (h.engine->getSequencerDisplayInfo (uuidOf (sequencer), steps));
}

// One call gives the canvas every object of the Space as the last block
// left it: where it is after its path, whether and how loud it sounds.
TEST (EngineReadouts, OneFrameHoldsEveryObjectsPositionLevelAndState)
{
    EngineHarness h;
    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f));
    PathPoints::append (path, 0.0f, 0.25f, 0.75f, nullptr);
    PathPoints::append (path, 1.0f, 0.25f, 0.75f, nullptr);

    auto follower = h.makeDcLooper (0.5f, 0.9f, 0.9f, 0.9f);
    follower.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    h.add (follower);
    auto muted = h.makeDcLooper (0.5f, 0.3f);
    muted.setProperty (TreeKeys::muted, true, nullptr);
    h.add (muted);
    h.start();
    h.play();
    h.engine->startPathFollowing (uuidOf (follower));
    h.renderSamples (120000); // a quarter of the path at speed 1

    std::vector<EngineReadouts::ObjectFrame> frames;
    h.engine->getObjectFrames (frames);
    ASSERT_EQ (frames.size(), 3u);

    const auto* moving = frameOf (frames, follower);
    ASSERT_NE (moving, nullptr);
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE (h.engine->getModulatedPosition (uuidOf (follower), x, y, z));
    EXPECT_EQ (moving->x, x);
    EXPECT_NEAR (moving->x, 0.25f, 0.01f);
    EXPECT_NEAR (moving->y, 0.25f, 1.0e-6f);
    EXPECT_NEAR (moving->z, 0.75f, 1.0e-6f);
    EXPECT_TRUE (moving->followingPath);
    EXPECT_NEAR (moving->pathPhase, 0.25f, 0.01f);
    EXPECT_TRUE (moving->playing);
    EXPECT_GT (moving->level, 0.01f);
    EXPECT_EQ (moving->type, (int) ObjectType::WaveLooper);

    const auto* silent = frameOf (frames, muted);
    ASSERT_NE (silent, nullptr);
    EXPECT_EQ (silent->level, 0.0f);
    EXPECT_FALSE (silent->followingPath);

    const auto* pathFrame = frameOf (frames, path);
    ASSERT_NE (pathFrame, nullptr);
    EXPECT_FALSE (pathFrame->playing);
    EXPECT_EQ (pathFrame->level, 0.0f);

    // Stopped, nothing sounds; a removed object leaves the frame.
    h.engine->getTransport().stop();
    h.render (1);
    h.objects().removeChild (muted, nullptr);
    h.engine->getObjectFrames (frames);
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frameOf (frames, muted), nullptr);

    for (const auto& frame : frames)
    {
        SCOPED_TRACE (frame.uuid);
        EXPECT_EQ (frame.level, 0.0f);
        EXPECT_FALSE (frame.playing);
    }
}

// The canvas reads the spectrum of every object it shows, many times a
// second; the engine works a spectrum out only while it is read, so objects
// out of sight cost no transform. Read again after a long pause, the bands
// start from silence rather than showing a level from long ago.
TEST (EngineReadouts, SpectrumFollowsTheSoundOnlyWhileItIsRead)
{
    EngineHarness h;
    const auto uuid = uuidOf (h.add (h.makeDcLooper (0.8f, 0.5f)));
    h.start();
    h.play();

    std::array<float, EngineReadouts::numSpectrumBands> bands{};
    const auto loudest = [&]
    {
        EXPECT_TRUE (h.engine->getSpectrumBands (uuid, bands.data()));
        return *std::max_element (bands.begin(), bands.end());
    };
    const int blocksPerSecond = (int) std::ceil (h.sampleRate / h.blockSize);

    // Nobody has read it: nothing was worked out.
    h.render (20);
    EXPECT_EQ (loudest(), 0.0f);

    // Read once a frame, it follows the sound from the next block on.
    for (int frame = 0; frame < 10; ++frame)
    {
        h.render (1);
        EXPECT_GT (loudest(), 0.1f) << "frame " << frame;
    }

    // A pause shorter than the hold keeps it going.
    h.render (blocksPerSecond / 2);
    EXPECT_GT (loudest(), 0.1f);

    // Unread for longer, it is forgotten, and comes back at the next block.
    h.render (2 * blocksPerSecond);
    EXPECT_EQ (loudest(), 0.0f);
    h.render (1);
    EXPECT_GT (loudest(), 0.1f);
}
