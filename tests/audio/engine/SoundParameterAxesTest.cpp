/*
 * Binds one sound parameter at a time to an object's axis 0 and compares what the playing sound
 * engine reports with the object at position 0 and then at 1. The binding is in the tree before
 * the engine starts, while the move to 1 happens during playback, so the second reading also
 * covers a live change. One block is rendered before each reading.
 */
#include "model/SoundParameters.h"
#include "support/EngineHarness.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <functional>

// An axis sweeps each sound parameter from the table's low end (at 0) to its
// high end (at 1) in the running sound engine.
TEST (SoundParameters, AnAxisSweepsEachParameterAcrossItsAxisRange)
{
    struct Case
    {
        SnapshotParameter parameter;
        int type;
        std::function<double (SpaceObjectProcessor&)> read;
        // Written out here rather than taken from the definition, so a changed range in the table
        // fails the test.
        double atZero, atOne;
    };

    // These casts are to references: a row whose type does not match its getter throws
    // std::bad_cast instead of reading the wrong engine.
    const auto looper = [] (SpaceObjectProcessor& p) -> WaveLooperProcessor& { return dynamic_cast<WaveLooperProcessor&> (p); };
    const auto sequencer = [] (SpaceObjectProcessor& p) -> StepSequencerProcessor&
    { return dynamic_cast<StepSequencerProcessor&> (p); };
    const auto grains = [] (SpaceObjectProcessor& p) -> GranularProcessor& { return dynamic_cast<GranularProcessor&> (p); };
    constexpr int L = (int) ObjectType::WaveLooper, S = (int) ObjectType::StepSequencer, G = (int) ObjectType::Granular;
    using P = SnapshotParameter;

    const Case cases[] = {
        { P::playbackRate, L, [&] (auto& p) { return looper (p).getRate(); }, -2.0, 2.0 },
        { P::loopStart, L, [&] (auto& p) { return looper (p).getLoopStart(); }, 0.0, 1.0 },
        { P::loopEnd, L, [&] (auto& p) { return looper (p).getLoopEnd(); }, 0.0, 1.0 },
        { P::seqTempo, S, [&] (auto& p) { return sequencer (p).getTempo(); }, 20.0, 999.0 },
        { P::sampleStart, S, [&] (auto& p) { return sequencer (p).getSampleStart(); }, 0.0, 1.0 },
        { P::sampleEnd, S, [&] (auto& p) { return sequencer (p).getSampleEnd(); }, 0.0, 1.0 },
        { P::seqAttack, S, [&] (auto& p) { return sequencer (p).getAttack(); }, 0.001, 2.0 },
        { P::seqDecay, S, [&] (auto& p) { return sequencer (p).getDecay(); }, 0.001, 2.0 },
        { P::grainPosition, G, [&] (auto& p) { return grains (p).getPosition(); }, 0.0, 1.0 },
        { P::grainSpread, G, [&] (auto& p) { return grains (p).getSpread(); }, 0.0, 1.0 },
        { P::grainDensity, G, [&] (auto& p) { return grains (p).getDensity(); }, 1.0, 32.0 },
        { P::grainSpeed, G, [&] (auto& p) { return grains (p).getSpeed(); }, 0.1, 100.0 },
        { P::grainSize, G, [&] (auto& p) { return grains (p).getGrainSize(); }, 1.0, 500.0 },
        { P::grainPitch, G, [&] (auto& p) { return grains (p).getPitch(); }, 0.25, 4.0 },
    };

    for (const auto& c : cases)
    {
        const auto& definition = SoundParameters::definition (c.parameter);
        SCOPED_TRACE (definition.key.toString());
        // A fresh harness for each row keeps an earlier row's binding and position out of this
        // one.
        EngineHarness h;
        auto object = h.add (EngineHarness::makeObject (c.type, 0.0f, 0.5f, 0.5f));
        juce::ValueTree binding (TreeKeys::axisBinding);
        binding.setProperty (TreeKeys::bindParam, definition.key.toString(), nullptr);
        // Axis 0 is the one that posX moves below.
        binding.setProperty (TreeKeys::bindAxis, 0, nullptr);
        object.appendChild (binding, nullptr);
        h.start();
        h.play();

        // Taken once and read after both renders, so the test relies on the move leaving this
        // sound engine in place.
        auto* source = h.engine->getSoundEngine (object[TreeKeys::uuid].toString());
        ASSERT_NE (source, nullptr);
        h.render (1);
        EXPECT_NEAR (c.read (*source), c.atZero, 1.0e-4);
        object.setProperty (TreeKeys::posX, 1.0, nullptr);
        h.render (1);
        EXPECT_NEAR (c.read (*source), c.atOne, 1.0e-4);
    }
}
