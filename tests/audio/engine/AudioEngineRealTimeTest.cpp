#include "support/AllocationCounter.h"
#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// A Space that uses every feature of the audio block: all three sound
// engines, a path being followed, oscillators on positions, sound parameters
// and effect parameters, gravity on positions, parameters and effect
// parameters, effects on the objects and on the Space.
struct BusyScene
{
    explicit BusyScene (EngineHarness& h, juce::ValueTree target = {})
    {
        if (!target.isValid())
            target = h.space();

        path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f), target);
        PathPoints::append (path, 0.1, 0.2, 0.3, nullptr);
        PathPoints::append (path, 0.9, 0.8, 0.7, nullptr);
        PathPoints::append (path, 0.2, 0.9, 0.1, nullptr);

        const auto file = h.dcFile (0.05f).getFullPathName();

        for (int type = 0; type < 3; ++type)
        {
            for (int copy = 0; copy < 2; ++copy)
            {
                auto object = EngineHarness::makeObject (type, 0.2f + 0.3f * type, 0.3f + 0.4f * copy, 0.5f);
                object.setProperty (TreeKeys::audioFile, file, nullptr);
                object.setProperty (TreeKeys::gravity, 0.6, nullptr);
                object.setProperty (TreeKeys::gravRecvPosX, (int) GravityReceiveMode::Attract, nullptr);
                object.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Repel, nullptr);
                object.setProperty (TreeKeys::gravRecvGrainSize, (int) GravityReceiveMode::Attract, nullptr);
                object.setProperty (TreeKeys::gravRecvSeqTempo, (int) GravityReceiveMode::Attract, nullptr);
                object.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
                object.setProperty (TreeKeys::pathFollowing, copy == 0, nullptr);
                object.setProperty (TreeKeys::pathLooping, true, nullptr);

                auto delay = EngineHarness::addEffect (object, (int) EffectType::Delay);
                delay.setProperty (TreeKeys::gravRecvMix, (int) GravityReceiveMode::Attract, nullptr);
                delay.setProperty (TreeKeys::gravRecvFeedback, (int) GravityReceiveMode::Repel, nullptr);
                auto reverb = EngineHarness::addEffect (object, (int) EffectType::Reverb);
                EngineHarness::addLfo (object, TreeKeys::posY.toString(), 0.5f, 0.3f);
                EngineHarness::addLfo (object, TreeKeys::gain.toString(), 3.0f, 0.2f, (int) LfoShape::Triangle);
                EngineHarness::addLfo (object, delay[TreeKeys::fxSlotUuid].toString() + ":delayTime", 1.0f, 0.5f);
                EngineHarness::addLfo (object, reverb[TreeKeys::fxSlotUuid].toString() + ":roomSize", 2.0f, 0.5f,
                                       (int) LfoShape::SampleAndHold);
                EngineHarness::addLfo (object, TreeKeys::grainPosition.toString(), 1.0f, 0.4f);
                EngineHarness::addLfo (object, TreeKeys::loopStart.toString(), 1.0f, 0.1f);
                juce::ValueTree binding (TreeKeys::axisBinding);
                binding.setProperty (TreeKeys::bindParam, delay[TreeKeys::fxSlotUuid].toString() + ":mix", nullptr);
                binding.setProperty (TreeKeys::bindAxis, (int) Axis::Y, nullptr);
                object.appendChild (binding, nullptr);
                objects.push_back (h.add (object, target));
            }
        }

        EngineHarness::addEffect (target, (int) EffectType::Chorus);
    }

    juce::ValueTree path;
    std::vector<juce::ValueTree> objects;
};
} // namespace

// Once running, the audio block allocates nothing, whatever it has to do:
// paths, oscillators, gravity, binaural output, a Space crossfade and stem
// recording included, and picking up the edits made between blocks.
TEST (AudioEngineRealTime, SteadyBlocksAllocateNothing)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();

    EngineHarness h;
    h.composition.setOutputMode ((int) OutputMode::Binaural);
    BusyScene scene (h);
    auto other = h.addSpace();
    BusyScene otherScene (h, other);
    h.engine->setCrossfadeTime (5.0f);
    h.start();
    h.play();

    for (const auto& object : scene.objects)
        h.engine->startPathFollowing (uuidOf (object));

    juce::PropertiesFile::Options options;
    options.applicationName = "OskraEngineTest";
    juce::PropertiesFile settings (h.folder / "test.settings", options);
    settings.setValue (AudioRecorder::recordingDirKey, (h.folder / "takes").getFullPathName());
    AudioRecorder recorder (&settings);
    std::vector<AudioRecorder::StemSource> stems;

    for (const auto& object : scene.objects)
        stems.push_back ({ uuidOf (object), "Object" });

    for (const auto& object : otherScene.objects)
        stems.push_back ({ uuidOf (object), "Other" });

    juce::String error;
    ASSERT_TRUE (recorder.start (true, h.sampleRate, stems, error)) << error;
    h.engine->setRecorder (&recorder);

    // Let everything settle (first blocks size buffers and draw random values).
    h.render (20);
    h.engine->setCurrentSpace (other);
    h.render (4);
    ASSERT_TRUE (h.engine->isCrossfadeActive());

    juce::AudioBuffer<float> block (2, h.blockSize);
    const juce::AudioIODeviceCallbackContext context{};
    int64_t allocations = 0;
    juce::Random random (5);

    for (int i = 0; i < 100; ++i)
    {
        // The message thread's edits between blocks (counted separately: only
        // what the callback itself does is counted).
        auto& object = otherScene.objects[(size_t) (i % (int) otherScene.objects.size())];
        object.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
        object.getChildWithName (TreeKeys::fxChain).getChild (0).setProperty (TreeKeys::mix, random.nextDouble(), nullptr);
        object.getChildWithName (TreeKeys::lfo).setProperty (TreeKeys::lfoRate, 0.5 + random.nextDouble(), nullptr);
        otherScene.path.getChild (1).setProperty (TreeKeys::posY, random.nextDouble(), nullptr);

        AllocationCounter counter;
        h.engine->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, h.blockSize, context);
        allocations += counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (h.engine->isCrossfadeActive());
    EXPECT_TRUE (SignalMeasure::allFinite (block));
    h.engine->setRecorder (nullptr);
    recorder.stop();
}

// With the transport stopped and nothing changed, a block works only on the
// objects that move by themselves (following a path, carrying an
// oscillator, pulled by gravity): a big still Space idles at the cost of an
// empty one. Yet every change shows in the read-outs from the next block
// on, and what starts moving keeps moving.
TEST (AudioEngineRealTime, AStoppedStillSpaceWorksOnlyOnWhatMoves)
{
    EngineHarness h;
    juce::Random random (3);
    std::vector<juce::ValueTree> still;

    for (int i = 0; i < 200; ++i)
        still.push_back (h.add (EngineHarness::makeObject (i % 3, random.nextFloat(), random.nextFloat(), 0.5f)));

    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f));
    PathPoints::append (path, 0.0, 0.0, 0.0, nullptr);
    PathPoints::append (path, 1.0, 1.0, 1.0, nullptr);
    h.start();

    const auto positionOf = [&h] (const juce::ValueTree& object)
    {
        std::array<float, 3> p{};
        h.engine->getModulatedPosition (uuidOf (object), p[0], p[1], p[2]);
        return p;
    };

    h.render (3);
    EXPECT_EQ (h.engine->getObjectsWorkedOnLastBlock(), 0);

    // A move in the document shows from the next block on.
    still[0].setProperty (TreeKeys::posX, 0.875, nullptr);
    h.render (1);
    EXPECT_FLOAT_EQ (positionOf (still[0])[0], 0.875f);
    h.render (1);
    EXPECT_EQ (h.engine->getObjectsWorkedOnLastBlock(), 0);

    // An oscillator on the position moves its object block after block.
    auto& swaying = still[1];
    auto lfo = EngineHarness::addLfo (swaying, TreeKeys::posY.toString(), 5.0f, 0.3f);
    h.render (2);
    const float swayed = positionOf (swaying)[1];
    h.render (2);
    EXPECT_NE (positionOf (swaying)[1], swayed);
    EXPECT_EQ (h.engine->getObjectsWorkedOnLastBlock(), 1);

    // Path following started from the interface moves its follower.
    auto& follower = still[2];
    follower.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    follower.setProperty (TreeKeys::pathSpeed, 5.0, nullptr);
    h.render (1);
    h.engine->startPathFollowing (uuidOf (follower));
    h.render (2);
    const auto followed = positionOf (follower);
    h.render (2);
    EXPECT_GT (positionOf (follower)[0], followed[0]);
    EXPECT_FLOAT_EQ (positionOf (follower)[0], positionOf (follower)[1]) << "on the path's diagonal";
    EXPECT_EQ (h.engine->getObjectsWorkedOnLastBlock(), 2);

    // A source of gravity pulls its receiver, and a moved source pulls it
    // to where it now is.
    auto& source = still[3];
    auto& receiver = still[4];
    source.setProperty (TreeKeys::posX, 0.0, nullptr);
    source.setProperty (TreeKeys::gravity, 1.0, nullptr);
    receiver.setProperty (TreeKeys::posX, 0.5, nullptr);
    receiver.setProperty (TreeKeys::gravRecvPosX, (int) GravityReceiveMode::Attract, nullptr);
    h.render (2);
    const float pulledLeft = positionOf (receiver)[0];
    EXPECT_LT (pulledLeft, 0.5f);
    source.setProperty (TreeKeys::posX, 1.0, nullptr);
    h.render (2);
    EXPECT_GT (positionOf (receiver)[0], 0.5f);

    // Once nothing moves by itself any more, the block works on nothing
    // again, and the oscillator's object is back where the document has it.
    swaying.removeChild (lfo, nullptr);
    h.engine->stopPathFollowing (uuidOf (follower));
    source.setProperty (TreeKeys::gravity, 0.0, nullptr);
    h.render (2);
    EXPECT_FLOAT_EQ (positionOf (swaying)[1], (float) (double) swaying[TreeKeys::posY]);
    EXPECT_FLOAT_EQ (positionOf (receiver)[0], 0.5f);
    EXPECT_EQ (h.engine->getObjectsWorkedOnLastBlock(), 0);
}
