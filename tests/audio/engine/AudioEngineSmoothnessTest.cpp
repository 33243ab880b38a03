#include "audio/processors/WaveLooperProcessor.h"
#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include <gtest/gtest.h>

// What a listener hears of the engine's own steps: no clicks or zipper noise
// from movement, transport or stored state.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double tone = 440.0;
// Far enough above the tone (and its sidebands from the movement) that what
// passes is made by the engine's own steps.
constexpr double artefactCutoff = 4000.0;

const char* modeName (OutputMode mode) { return mode == OutputMode::Stereo ? "stereo" : "binaural"; }
} // namespace

// An object moved through its filter axis (Y with a new object's bindings) by
// an oscillator or along a Path: the cutoff, and in binaural output the
// encoding, follow the movement smoothly, with nothing piled up where the
// blocks meet.
TEST (AudioEngineSmoothness, MovementThroughTheFilterLeavesNoZipper)
{
    enum class Mover
    {
        oscillator,
        path
    };

    struct Case
    {
        const char* name;
        Mover mover;
        OutputMode mode;
    };

    const Case cases[] = {
        { "posY oscillator 20 Hz full depth", Mover::oscillator, OutputMode::Stereo },
        { "posY oscillator 20 Hz full depth", Mover::oscillator, OutputMode::Binaural },
        { "Path at speed 40", Mover::path, OutputMode::Stereo },
        { "Path at speed 40", Mover::path, OutputMode::Binaural },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + modeName (c.mode));
        EngineHarness h (rate, blockSize);
        h.composition.setOutputMode ((int) c.mode);
        auto looper = h.makeToneLooper (tone, 0.5f, 0.5f, 0.5f, 0.0f);

        if (c.mover == Mover::oscillator)
        {
            EngineHarness::addLfo (looper, TreeKeys::posY.toString(), 20.0f, 1.0f, (int) LfoShape::Sine);
        }
        else
        {
            auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f));
            for (const auto& p :
                 { std::array{ 0.4f, 0.05f, 0.0f }, std::array{ 0.6f, 0.95f, 0.1f }, std::array{ 0.5f, 0.3f, 0.0f } })
                PathPoints::append (path, p[0], p[1], p[2], nullptr);

            looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
            looper.setProperty (TreeKeys::pathSpeed, 40.0, nullptr);
            looper.setProperty (TreeKeys::pathLooping, true, nullptr);
        }

        h.add (looper);
        h.start();
        h.play();
        if (c.mover == Mover::path)
            h.engine->startPathFollowing (uuidOf (looper));

        // Shorter than the file, so that no loop wrap is heard.
        const auto out = h.renderSamples ((int) rate);
        const int from = (int) (0.25 * rate), length = (int) (0.7 * rate);

        for (int channel = 0; channel < 2; ++channel)
        {
            ASSERT_GT (SignalMeasure::rms (out, channel, from, length), 0.01);
            const double artefact = SignalMeasure::artefactLevel (out, channel, artefactCutoff, rate, from, length);
            const double onBoundaries =
                SignalMeasure::blockBoundaryLevel (out, channel, artefactCutoff, rate, blockSize, 16, from, length);
            EXPECT_LT (artefact, -60.0) << "channel " << channel;
            EXPECT_LT (onBoundaries, -80.0) << "channel " << channel;
        }
    }
}

// A Space switch crossfades the two Spaces sample by sample: no level steps
// where the blocks meet, from the first block of the fade to the last.
TEST (AudioEngineSmoothness, ASpaceCrossfadeLeavesNoSteps)
{
    for (const auto mode : { OutputMode::Stereo, OutputMode::Binaural })
    {
        SCOPED_TRACE (modeName (mode));
        EngineHarness h (rate, blockSize);
        h.composition.setOutputMode ((int) mode);
        auto other = h.addSpace();
        h.add (h.makeToneLooper (tone, 0.5f, 0.5f, 1.0f, 0.0f));
        h.add (h.makeToneLooper (660.0, 0.5f, 0.5f, 1.0f, 0.0f), other);
        h.engine->setCrossfadeTime (0.3f);
        h.start();
        h.play();

        const int before = 40 * blockSize, fade = 40 * blockSize;
        juce::AudioBuffer<float> out (2, before + fade);
        const auto first = h.renderSamples (before);
        h.engine->setCurrentSpace (other);
        const auto second = h.renderSamples (fade);
        ASSERT_FALSE (h.engine->isCrossfadeActive());
        for (int channel = 0; channel < 2; ++channel)
        {
            out.copyFrom (channel, 0, first, channel, 0, before);
            out.copyFrom (channel, before, second, channel, 0, fade);
        }

        // From before the switch to after the fade's end.
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LT (SignalMeasure::artefactLevel (out, channel, artefactCutoff, rate, before - 4096, fade), -60.0)
                << "channel " << channel;
    }
}

// Play after Stop sounds as the first Play did: nothing of the sound before
// the Stop is left in the spatialiser's filter.
TEST (AudioEngineSmoothness, PlayAfterStopStartsLikeTheFirstPlay)
{
    for (const auto mode : { OutputMode::Stereo, OutputMode::Binaural })
    {
        SCOPED_TRACE (modeName (mode));
        EngineHarness h (rate, blockSize);
        h.composition.setOutputMode ((int) mode);
        // Y 0.5: a 2 kHz low-pass, which carries the tone in its state.
        h.add (h.makeToneLooper (tone, 0.5f, 0.5f, 0.5f, 0.0f));
        h.start();
        h.play();
        const auto first = h.render (20);

        // Stopped part way through a block's worth of the tone, at a sample
        // where the filter holds a large value.
        h.renderSamples (37);
        h.engine->getTransport().stop();
        h.render (4);
        h.play();
        const auto second = h.render (20);

        const int start = 1024;
        juce::AudioBuffer<float> firstStart (2, start), secondStart (2, start);
        for (int channel = 0; channel < 2; ++channel)
        {
            firstStart.copyFrom (channel, 0, first, channel, 0, start);
            secondStart.copyFrom (channel, 0, second, channel, 0, start);
        }

        const double difference = SignalMeasure::maxDifference (firstStart, secondStart);
        EXPECT_LT (SignalMeasure::toDecibels (difference / SignalMeasure::peak (first, 0)), -100.0);
    }
}

// A looper's rate goes into the stored document as it is, backwards as well
// as forwards, and what is opened again plays as it did.
TEST (AudioEngineSmoothness, AStoredLooperPlaysAtItsStoredRateAfterOpening)
{
    for (const double storedRate : { -2.0, -1.0, -0.5, 0.5, 2.0 })
    {
        SCOPED_TRACE ("rate " + juce::String (storedRate));
        EngineHarness h (rate, blockSize);
        auto original = h.makeToneLooper (tone, 0.5f, 0.5f, 1.0f, 0.0f);
        original.setProperty (TreeKeys::playbackRate, storedRate, nullptr);

        const auto stored = ValueTreeJson::fromJsonString (ValueTreeJson::toJsonString (original));
        ASSERT_EQ ((double) stored[TreeKeys::playbackRate], storedRate);
        h.add (stored);
        h.start();
        h.play();
        h.render (1);

        auto* looper = dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (stored)));
        ASSERT_NE (looper, nullptr);
        EXPECT_EQ (looper->getRate(), storedRate);

        // Going backwards starts at the file's end and moves towards its start.
        const float before = looper->getPlayheadFraction();
        h.render (10);
        const float after = looper->getPlayheadFraction();
        EXPECT_EQ (after < before, storedRate < 0.0) << before << " then " << after;
    }

    // Without a stored rate the looper plays forwards at the file's speed.
    EngineHarness h (rate, blockSize);
    auto looper = h.makeToneLooper (tone, 0.5f, 0.5f, 1.0f, 0.0f);
    looper.removeProperty (TreeKeys::playbackRate, nullptr);
    h.add (looper);
    h.start();
    auto* processor = dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (looper)));
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getRate(), 1.0);
}

// A source straight ahead (and near, at the middle height) is as loud in
// binaural output as in stereo; elevation and distance still lower the level.
TEST (AudioEngineSmoothness, BinauralStraightAheadIsAsLoudAsStereo)
{
    const auto levelOf = [] (OutputMode mode, float x, float y, float z)
    {
        EngineHarness h (rate, blockSize);
        h.composition.setOutputMode ((int) mode);
        h.add (h.makeToneLooper (1000.0, 0.25f, x, y, z));
        h.start();
        h.play();
        const auto out = h.render (60);
        const int from = 20 * blockSize;
        return SignalMeasure::toDecibels (std::sqrt (
            0.5 * (std::pow (SignalMeasure::rms (out, 0, from), 2) + std::pow (SignalMeasure::rms (out, 1, from), 2))));
    };

    const double stereoAhead = levelOf (OutputMode::Stereo, 0.5f, 0.5f, 0.0f);
    const double binauralAhead = levelOf (OutputMode::Binaural, 0.5f, 0.5f, 0.0f);
    EXPECT_NEAR (binauralAhead, stereoAhead, 1.0);

    // The elevation and distance laws are kept: higher and farther is quieter.
    EXPECT_LT (levelOf (OutputMode::Binaural, 0.5f, 1.0f, 0.0f), binauralAhead - 3.0);
    EXPECT_LT (levelOf (OutputMode::Binaural, 0.5f, 0.5f, 1.0f), binauralAhead - 12.0);
}
