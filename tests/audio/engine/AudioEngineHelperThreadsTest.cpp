#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"
#include "support/RecordedFile.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include "audio/processors/GranularProcessor.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

// The engine renders the objects of a block on the audio thread and on
// helper threads started with the device. What it plays and records is the
// same, sample for sample, however many threads help.
namespace
{
// Every kind of object and most of what moves them: a Path with followers,
// oscillators on positions, levels and effect parameters, gravity, an axis
// binding, all four built-in effects on the objects and one on the Space.
// An odd number of sound objects, so that one renders without a partner.
void fillScene (EngineHarness& h, juce::ValueTree space, const juce::File& sound, int numObjects)
{
    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f), space);
    PathPoints::append (path, 0.1, 0.2, 0.3, nullptr);
    PathPoints::append (path, 0.9, 0.8, 0.7, nullptr);
    PathPoints::append (path, 0.2, 0.9, 0.1, nullptr);

    for (int i = 0; i < numObjects; ++i)
    {
        auto object = EngineHarness::makeObject (i % 3, 0.1f + 0.08f * (float) i, 0.2f + 0.05f * (float) i, 0.3f);
        object.setProperty (TreeKeys::audioFile, sound.getFullPathName(), nullptr);
        object.setProperty (TreeKeys::gain, 0.3 + 0.05 * i, nullptr);
        object.setProperty (TreeKeys::grainDensity, 12, nullptr);
        object.setProperty (TreeKeys::seqTempo, 240.0, nullptr);

        if (i % 4 == 1)
            object.setProperty (TreeKeys::gravity, 0.6, nullptr);

        object.setProperty (TreeKeys::gravRecvPosX, (int) GravityReceiveMode::Attract, nullptr);
        object.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Repel, nullptr);

        if (i % 3 == 0)
        {
            object.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
            object.setProperty (TreeKeys::pathFollowing, true, nullptr);
            object.setProperty (TreeKeys::pathLooping, true, nullptr);
        }

        auto delay = EngineHarness::addEffect (object, (int) EffectType::Delay);
        delay.setProperty (TreeKeys::gravRecvMix, (int) GravityReceiveMode::Attract, nullptr);
        EngineHarness::addEffect (object, (int) EffectType::Reverb);
        EngineHarness::addEffect (object, (int) EffectType::Chorus);
        auto distortion = EngineHarness::addEffect (object, (int) EffectType::Distortion);
        EngineHarness::addLfo (object, TreeKeys::posY.toString(), 0.5f, 0.3f);
        EngineHarness::addLfo (object, TreeKeys::gain.toString(), 3.0f, 0.2f, (int) LfoShape::Triangle);
        EngineHarness::addLfo (object, delay[TreeKeys::fxSlotUuid].toString() + ":delayTime", 1.0f, 0.5f);
        EngineHarness::addLfo (object, distortion[TreeKeys::fxSlotUuid].toString() + ":drive", 2.0f, 0.5f);
        juce::ValueTree binding (TreeKeys::axisBinding);
        binding.setProperty (TreeKeys::bindParam, delay[TreeKeys::fxSlotUuid].toString() + ":mix", nullptr);
        binding.setProperty (TreeKeys::bindAxis, (int) Axis::Y, nullptr);
        object.appendChild (binding, nullptr);
        h.add (object, space);
    }

    EngineHarness::addEffect (space, (int) EffectType::Reverb);
}

// The same document in a second harness: copies with the same uuids, so the
// objects come in the same order and link the same Paths and effects.
void copyDocument (const EngineHarness& from, EngineHarness& to)
{
    while (to.composition.getSpaceCount() < from.composition.getSpaceCount())
        to.addSpace();

    for (int s = 0; s < from.composition.getSpaceCount(); ++s)
    {
        const auto source = from.composition.getSpace (s);
        auto target = to.composition.getSpace (s);

        for (const auto& object : source.getChildWithName (TreeKeys::objects))
            to.add (object.createCopy(), target);

        if (const auto chain = source.getChildWithName (TreeKeys::fxChain); chain.isValid())
            target.appendChild (chain.createCopy(), nullptr);
    }
}

// Grain clouds draw random numbers; both engines draw the same ones.
void seedGrainClouds (EngineHarness& h)
{
    for (int s = 0; s < h.composition.getSpaceCount(); ++s)
        for (const auto& object : h.composition.getSpace (s).getChildWithName (TreeKeys::objects))
            if (auto* granular = dynamic_cast<GranularProcessor*> (h.engine->getSoundEngine (uuidOf (object))))
                granular->setRandomSeed (17);
}

struct StemRecording
{
    explicit StemRecording (EngineHarness& harness)
        : h (harness)
        , settings (makeRecordingSettings (h.folder / "test.settings", h.folder / "takes"))
        , recorder (settings.get())
    {
        juce::String error;
        EXPECT_TRUE (recorder.start (true, h.sampleRate, AudioRecorder::everyObjectOf (h.composition), error)) << error;
        h.engine->setRecorder (&recorder);
    }

    // Renders, letting the recorder's files keep up with a render far faster
    // than real time.
    juce::AudioBuffer<float> render (int numBlocks)
    {
        juce::AudioBuffer<float> result (2, numBlocks * h.blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int waited = 0; recorder.getRoomForSamples() < h.blockSize && waited < 5000; ++waited)
                juce::Thread::sleep (1);

            const auto block = h.render (1);
            for (int c = 0; c < 2; ++c)
                result.copyFrom (c, b * h.blockSize, block, c, 0, h.blockSize);
        }

        return result;
    }

    juce::Array<juce::File> stop()
    {
        h.engine->setRecorder (nullptr);
        const auto take = recorder.stop();
        EXPECT_TRUE (take.warning.isEmpty()) << take.warning;
        auto files = take.folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        files.sort();
        return files;
    }

    EngineHarness& h;
    std::unique_ptr<juce::PropertiesFile> settings;
    AudioRecorder recorder;
};
} // namespace

TEST (AudioEngineHelperThreads, PlaysAndRecordsSampleForSampleAsTheAudioThreadAlone)
{
    for (const int mode : { (int) OutputMode::Stereo, (int) OutputMode::Binaural })
    {
        SCOPED_TRACE (mode == (int) OutputMode::Stereo ? "stereo" : "binaural");
        EngineHarness alone, helped;
        alone.engine->setHelperThreads (0);
        helped.engine->setHelperThreads (3);
        helped.engine->setShareBeforeHelping (0.0f);

        const auto sound = alone.folder / "noise.wav";
        ASSERT_TRUE (TestSignals::writeWav (sound, TestSignals::noise (2, 96000, 0.4f), alone.sampleRate));
        fillScene (alone, alone.space(), sound, 9);
        const auto other = alone.addSpace();
        fillScene (alone, other, sound, 7);
        copyDocument (alone, helped);

        std::vector<juce::AudioBuffer<float>> outputs;
        std::vector<juce::Array<juce::File>> stems;

        for (auto* h : { &alone, &helped })
        {
            h->composition.setOutputMode (mode);
            h->engine->setCrossfadeTime (0.3f);
            h->start();
            seedGrainClouds (*h);
            h->play();
            EXPECT_EQ (h->engine->getHelperThreads(), h == &alone ? 0 : 3);

            StemRecording recording (*h);
            auto objects = h->objects();
            juce::AudioBuffer<float> played (2, 0);
            const auto renderMore = [&] (int blocks)
            {
                const auto more = recording.render (blocks);
                const int at = played.getNumSamples();
                played.setSize (2, at + more.getNumSamples(), true);
                for (int c = 0; c < 2; ++c)
                    played.copyFrom (c, at, more, c, 0, more.getNumSamples());
            };

            // Solo and mute ramps, then a crossfade into the other Space,
            // where both Spaces render at once.
            renderMore (30);
            objects.getChild (2).setProperty (TreeKeys::soloed, true, nullptr);
            renderMore (15);
            objects.getChild (5).setProperty (TreeKeys::muted, true, nullptr);
            objects.getChild (2).setProperty (TreeKeys::soloed, false, nullptr);
            renderMore (15);
            h->engine->setCurrentSpace (h->composition.getSpace (1));
            seedGrainClouds (*h);
            renderMore (40);

            outputs.push_back (played);
            stems.push_back (recording.stop());
        }

        EXPECT_GT (SignalMeasure::rms (outputs[0], 0, 0, outputs[0].getNumSamples()), 0.001);
        EXPECT_EQ (SignalMeasure::maxDifference (outputs[0], outputs[1]), 0.0);

        ASSERT_EQ (stems[0].size(), 16 + 2);
        ASSERT_EQ (stems[1].size(), stems[0].size());

        for (int i = 0; i < stems[0].size(); ++i)
        {
            const auto byOne = RecordedFile::read (stems[0][i]);
            const auto byMany = RecordedFile::read (stems[1][i]);
            ASSERT_TRUE (byOne.readable && byMany.readable) << stems[0][i].getFileName();
            EXPECT_EQ (stems[0][i].getFileName(), stems[1][i].getFileName());
            EXPECT_EQ (byOne.length(), byMany.length()) << stems[0][i].getFileName();
            EXPECT_EQ (SignalMeasure::maxDifference (byOne.samples, byMany.samples), 0.0) << stems[0][i].getFileName();
        }
    }
}

// The helpers live as long as the device runs: none before it starts or
// after it stops, the number asked for while it runs.
TEST (AudioEngineHelperThreads, StartWithTheDeviceAndStopWithIt)
{
    EngineHarness h;
    h.add (h.makeDcLooper (0.1f, 0.5f));
    h.engine->setHelperThreads (2);
    EXPECT_EQ (h.engine->getHelperThreads(), 0);

    h.start();
    h.play();
    EXPECT_EQ (h.engine->getHelperThreads(), 2);
    EXPECT_GT (SignalMeasure::rms (h.render (10), 0, 0, 10 * h.blockSize), 0.01);

    h.engine->audioDeviceStopped();
    EXPECT_EQ (h.engine->getHelperThreads(), 0);

    h.engine->setHelperThreads (0);
    h.engine->audioDeviceAboutToStart (h.device.get());
    EXPECT_EQ (h.engine->getHelperThreads(), 0);
    EXPECT_GT (SignalMeasure::rms (h.render (10), 0, 0, 10 * h.blockSize), 0.01);
}

// The objects are mixed side by side in stretches of a few dozen samples;
// every sample of every block is mixed, whatever the block's size. Steady
// sounds (constant levels, panned apart) give a steady mix, in both outputs.
TEST (AudioEngineHelperThreads, EveryBlockSizeMixesEverySample)
{
    for (const int blockSize : { 512, 100, 37, 16 })
        for (const int mode : { (int) OutputMode::Stereo, (int) OutputMode::Binaural })
        {
            SCOPED_TRACE (juce::String (blockSize) + (mode == (int) OutputMode::Stereo ? " stereo" : " binaural"));
            EngineHarness h (48000.0, blockSize);
            h.engine->setShareBeforeHelping (0.0f);
            h.add (h.makeDcLooper (0.1f, 0.0f));
            h.add (h.makeDcLooper (0.05f, 0.0f));
            h.add (h.makeDcLooper (0.2f, 1.0f));
            h.composition.setOutputMode (mode);
            h.start();
            h.play();

            // Ramps and the decoder's filters settle.
            h.renderSamples (24000);
            const auto played = h.renderSamples (10 * blockSize);
            const int length = played.getNumSamples();
            float mean[2]{};

            for (int c = 0; c < 2; ++c)
            {
                const float* samples = played.getReadPointer (c);
                mean[c] = samples[0];

                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR (samples[i], mean[c], 1.0e-5f) << "channel " << c << ", sample " << i;

                EXPECT_GT (std::abs (mean[c]), 0.01f);
            }

            // Stereo: the two quieter loopers on the left, the loud one on the right.
            if (mode == (int) OutputMode::Stereo)
            {
                EXPECT_NEAR (mean[0] / mean[1], 0.75f, 0.01f);
            }
        }
}
