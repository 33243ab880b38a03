/*
 * Drives FXChainProcessor, which runs effects one after another in slots found by string id, and
 * checks both its bookkeeping and the sound that comes out. In the sound tests slots are added and
 * set up, the chain is prepared, and a signal is played through it; repeated runs on one chain
 * continue from its earlier state. Results are compared with the dry input, with the distortion's
 * formula or with a second chain. The plug-in tests hand a FakePluginInstance to the chain and
 * mostly keep a raw pointer to look inside it.
 */
#include "audio/effects/FXChainProcessor.h"
#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DelayEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/ReverbEffect.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include "support/AllocationCounter.h"
#include "support/FakePluginInstance.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int delayType = (int) EffectType::Delay;
constexpr int reverbType = (int) EffectType::Reverb;
constexpr int chorusType = (int) EffectType::Chorus;
constexpr int distortionType = (int) EffectType::Distortion;
constexpr int pluginType = (int) EffectType::Plugin;

juce::AudioBuffer<float> runChain (FXChainProcessor& chain, const juce::AudioBuffer<float>& input, int blockSize)
{
    // The chain is not prepared here, so each test has to call prepareToPlay first, and a second
    // call carries on with the delays and fades the first one left.
    juce::MidiBuffer midi;
    return OfflineRender::renderInBlocks (
        input.getNumChannels(), input.getNumSamples(), blockSize,
        [&] (juce::AudioBuffer<float>& block, int) { chain.processBlock (block, midi); }, &input);
}

// A stereo signal whose two sides differ, so swapped or dropped channels show.
juce::AudioBuffer<float> stereoSignal (int numSamples)
{
    auto signal = TestSignals::sine (2, numSamples, 220.0, 48000.0, 0.6f);
    const auto other = TestSignals::sine (1, numSamples, 330.0, 48000.0, 0.3f);
    signal.copyFrom (1, 0, other, 0, 0, numSamples);
    return signal;
}

// The distortion with full drive and mix: loud and easy to tell from dry.
void addHardDistortion (FXChainProcessor& chain, const juce::String& id)
{
    // ASSERT_TRUE leaves only this helper when it fails, not the calling test, and it compiles
    // only in functions that return void.
    ASSERT_TRUE (chain.addEffect (distortionType, id));
    // The tests call this helper before prepareToPlay, so full drive and mix hold from the first
    // sample instead of ramping in.
    chain.setEffectParameter (id, TreeKeys::drive, 1.0f);
    chain.setEffectParameter (id, TreeKeys::mix, 1.0f);
}

// Full drive is a gain of 1 + 20 * 1 = 21 ahead of the tanh, so an input of 0.05 comes out as tanh
// (1.05), about 0.782.
float hardDistortion (float x) { return std::tanh (21.0f * x); }
} // namespace

TEST (FXChainProcessor, SlotsAreAddedRemovedAndMovedById)
{
    FXChainProcessor chain;
    EXPECT_TRUE (chain.addEffect (delayType, "a"));
    EXPECT_TRUE (chain.addEffect (reverbType, "b"));
    EXPECT_TRUE (chain.addEffect (chorusType, "c"));
    EXPECT_TRUE (chain.addEffect (distortionType, "d"));
    EXPECT_EQ (chain.getEffectProcessor ("a")->getName(), "Delay");
    EXPECT_EQ (chain.getEffectProcessor ("b")->getName(), "Reverb");
    EXPECT_EQ (chain.getEffectProcessor ("c")->getName(), "Chorus");
    EXPECT_EQ (chain.getEffectProcessor ("d")->getName(), "Distortion");

    // An id in use, an unknown type or the plug-in type add nothing.
    auto* existing = chain.getEffectProcessor ("a");
    EXPECT_FALSE (chain.addEffect (reverbType, "a"));
    EXPECT_EQ (chain.getEffectProcessor ("a"), existing);
    EXPECT_FALSE (chain.addEffect (7, "e"));
    EXPECT_FALSE (chain.addEffect (pluginType, "f"));
    EXPECT_EQ (chain.getNumEffects(), 4);

    // The second argument is the index the slot ends up at: a b c d becomes b c d a. With four
    // slots, index 4 is already out of range.
    chain.moveEffect (0, 3);
    EXPECT_EQ (chain.getEffectIdAt (0), "b");
    EXPECT_EQ (chain.getEffectIdAt (3), "a");
    EXPECT_EQ (chain.getEffectTypeAt (3), delayType);
    chain.moveEffect (0, 4); // out of range: nothing
    EXPECT_EQ (chain.getEffectIdAt (0), "b");

    EXPECT_TRUE (chain.removeEffect ("c"));
    EXPECT_FALSE (chain.removeEffect ("c"));
    EXPECT_EQ (chain.getEffectProcessor ("c"), nullptr);
    EXPECT_EQ (chain.getNumEffects(), 3);

    // The chain makes an id of 32 lower-case hex digits itself and appends the slot; an unknown
    // type returns an empty id instead.
    const auto newId = chain.addNewEffect (reverbType);
    EXPECT_EQ (newId.length(), 32);
    EXPECT_TRUE (newId.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (chain.getEffectIdAt (3), newId);
    EXPECT_TRUE (chain.addNewEffect (9).isEmpty());

    EXPECT_EQ (chain.getEffectProcessorAt (10), nullptr);
    EXPECT_EQ (chain.getEffectTypeAt (-1), 0);
    EXPECT_TRUE (chain.getEffectIdAt (10).isEmpty());
}

// A host prepares a slot outside its audio lock and only moves it in there;
// a slot taken out comes back released, for the host to destroy later.
TEST (FXChainProcessor, SlotsMadeAheadAreInsertedAtTheirPlaceAndTakenOutWhole)
{
    FXChainProcessor chain;
    chain.prepareToPlay (48000.0, 256);
    chain.addEffect (delayType, "a");
    chain.addEffect (reverbType, "b");

    // Making a slot leaves the chain untouched but already refuses an id in use, the plug-in type
    // and a null plug-in.
    auto pending = chain.makeEffect (chorusType, "c");
    ASSERT_NE (pending, nullptr);
    EXPECT_EQ (chain.getNumEffects(), 2); // made, not yet in the chain
    EXPECT_EQ (chain.makeEffect (chorusType, "a"), nullptr);
    EXPECT_EQ (chain.makeEffect (pluginType, "x"), nullptr);
    EXPECT_EQ (chain.makePluginEffect (nullptr, "x"), nullptr);

    EXPECT_TRUE (chain.insertEffect (std::move (pending), 1));
    EXPECT_EQ (chain.getEffectIdAt (0), "a");
    EXPECT_EQ (chain.getEffectIdAt (1), "c");
    EXPECT_EQ (chain.getEffectIdAt (2), "b");

    // An id that came into use meanwhile refuses the insertion; an index past
    // the end appends.
    auto late = chain.makeEffect (distortionType, "d");
    // The pending slot was made while this id was still free, so insertEffect has to check the id
    // again.
    chain.addEffect (reverbType, "d");
    EXPECT_FALSE (chain.insertEffect (std::move (late), 0));
    EXPECT_TRUE (chain.insertEffect (chain.makeEffect (distortionType, "e"), 99));
    // The chain is now a, c, b, d, e: the refused slot left no gap, and index 99 was cut to the
    // end.
    EXPECT_EQ (chain.getEffectIdAt (4), "e");

    // Ownership passes to the caller, and a second request for the same id returns null.
    auto taken = chain.takeEffect ("c");
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (taken->getName(), "Chorus");
    EXPECT_EQ (chain.getEffectProcessor ("c"), nullptr);
    EXPECT_EQ (chain.takeEffect ("c"), nullptr);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    chain.processBlock (block, midi);
    EXPECT_TRUE (SignalMeasure::allFinite (block));
}

TEST (FXChainProcessor, ParametersReachTheirEffectWithinRange)
{
    FXChainProcessor chain;
    chain.addEffect (delayType, "delay");
    chain.addEffect (reverbType, "reverb");
    chain.addEffect (chorusType, "chorus");
    chain.addEffect (distortionType, "distortion");
    // Values go in through the chain by id and key and are read back from the effect itself. The
    // references stay valid because no slot is removed in this test.
    auto& delay = *dynamic_cast<DelayEffect*> (chain.getEffectProcessor ("delay"));
    auto& reverb = *dynamic_cast<ReverbEffect*> (chain.getEffectProcessor ("reverb"));
    auto& chorus = *dynamic_cast<ChorusEffect*> (chain.getEffectProcessor ("chorus"));
    auto& distortion = *dynamic_cast<DistortionEffect*> (chain.getEffectProcessor ("distortion"));

    struct Case
    {
        const char* slot;
        juce::Identifier key;
        float value;
        std::function<float()> stored;
        float expected;
    };
    // The rows run in order on the same chain, so an expected value may come from an earlier row.
    // NaN leaves the delay time at 750, and a key foreign to the effect, such as delayTime on the
    // reverb, leaves the room size at the 1.0 set before. An unknown slot id changes nothing.
    const Case cases[] = {
        { "delay", TreeKeys::feedback, 1.5f, [&] { return delay.getFeedback(); }, 0.95f },
        { "delay", TreeKeys::mix, -1.0f, [&] { return delay.getMix(); }, 0.0f },
        { "delay", TreeKeys::delayTime, 750.0f, [&] { return delay.getDelayTime(); }, 750.0f },
        { "delay", TreeKeys::delayTime, std::numeric_limits<float>::quiet_NaN(), [&] { return delay.getDelayTime(); }, 750.0f },
        { "reverb", TreeKeys::roomSize, 1.2f, [&] { return reverb.getParameters().roomSize; }, 1.0f },
        { "reverb", TreeKeys::damping, 0.2f, [&] { return reverb.getParameters().damping; }, 0.2f },
        { "reverb", TreeKeys::mix, 0.25f, [&] { return reverb.getParameters().dryLevel; }, 0.75f },
        { "reverb", TreeKeys::delayTime, 0.9f, [&] { return reverb.getParameters().roomSize; }, 1.0f },
        { "chorus", TreeKeys::chorusRate, 3.0f, [&] { return chorus.getRate(); }, 3.0f },
        { "chorus", TreeKeys::chorusDepth, -0.5f, [&] { return chorus.getDepth(); }, 0.0f },
        { "chorus", TreeKeys::mix, 2.0f, [&] { return chorus.getMix(); }, 1.0f },
        { "chorus", TreeKeys::drive, 0.1f, [&] { return chorus.getMix(); }, 1.0f },
        { "distortion", TreeKeys::drive, 3.0f, [&] { return distortion.getDrive(); }, 1.0f },
        { "distortion", TreeKeys::mix, 0.4f, [&] { return distortion.getMix(); }, 0.4f },
        { "distortion", TreeKeys::mix, std::numeric_limits<float>::infinity(), [&] { return distortion.getMix(); }, 0.4f },
        { "nowhere", TreeKeys::mix, 0.9f, [&] { return distortion.getMix(); }, 0.4f },
    };
    for (const auto& c : cases)
    {
        chain.setEffectParameter (c.slot, c.key, c.value);
        EXPECT_FLOAT_EQ (c.stored(), c.expected) << c.slot << " " << c.key.toString() << " = " << c.value;
    }
    EXPECT_EQ (chain.getEffectParameter ("delay", TreeKeys::mix), 0.0f);
}

TEST (FXChainProcessor, DisablingFadesToDryOver20MsThenPassesDryExactly)
{
    const double rate = 48000.0;
    // 20 ms at 48 kHz. Index 959 is the last step, so the output must equal the dry input exactly
    // from there on.
    const int fade = 960;
    for (int blockSize : { 64, 333, 512 })
    {
        FXChainProcessor chain;
        addHardDistortion (chain, "d");
        chain.prepareToPlay (rate, 512);

        const auto input = stereoSignal (4800);
        const auto processed = runChain (chain, input, blockSize);
        EXPECT_NEAR (processed.getSample (0, 1000), hardDistortion (input.getSample (0, 1000)), 1.0e-6f);

        chain.setEffectEnabled ("d", false);
        EXPECT_FALSE (chain.isEffectEnabled ("d"));
        const auto output = runChain (chain, input, blockSize);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const float dry = input.getSample (c, i);
                if (i >= fade - 1)
                {
                    ASSERT_EQ (output.getSample (c, i), dry) << "block " << blockSize << " sample " << i;
                }
                else
                {
                    // h is the share of the effect still heard after i + 1 steps: 959 / 960 at the
                    // first sample and 0.5 at index 479.
                    const float h = 1.0f - (float) (i + 1) / fade;
                    ASSERT_NEAR (output.getSample (c, i), (1.0f - h) * dry + h * hardDistortion (dry), 1.0e-5f)
                        << "block " << blockSize << " sample " << i;
                }
            }
        }

        // Switching it back on blends it in from the first block.
        chain.setEffectEnabled ("d", true);
        const auto back = runChain (chain, input, blockSize);
        // Sample 0 is one step into the new fade and still close to dry. By sample 100 the effect
        // must show, and by sample 2000 the 960-sample fade is over.
        EXPECT_NEAR (back.getSample (0, 0), input.getSample (0, 0), 0.01f);
        EXPECT_NE (back.getSample (0, 100), input.getSample (0, 100));
        EXPECT_NEAR (back.getSample (0, 2000), hardDistortion (input.getSample (0, 2000)), 1.0e-6f);
    }
}

TEST (FXChainProcessor, ADisabledDelayIsCutNotLeftToRing)
{
    FXChainProcessor chain;
    chain.addEffect (delayType, "echo");
    chain.setEffectParameter ("echo", TreeKeys::delayTime, 100.0f);
    chain.prepareToPlay (48000.0, 256);

    // The first echo is due at sample 4800 and only 256 samples are played, so it is still waiting
    // in the line when the slot is switched off.
    runChain (chain, TestSignals::impulse (2, 256), 256); // echoes now pending in the line
    chain.setEffectEnabled ("echo", false);
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    // These 48000 samples reach well past index 4544, where the first echo would appear if the
    // switched-off delay were still heard.
    const auto after = runChain (chain, silence, 256);
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (after), 0.0);

    // Preparing settles a disabled slot at once: dry from the first sample.
    FXChainProcessor settled;
    addHardDistortion (settled, "d");
    settled.setEffectEnabled ("d", false);
    settled.prepareToPlay (44100.0, 128);
    // 300 samples are shorter than a 20 ms fade, which takes 882 samples at 44.1 kHz, so a fade
    // still running would show.
    const auto input = stereoSignal (300);
    EXPECT_EQ (SignalMeasure::maxDifference (runChain (settled, input, 128), input), 0.0);
}

TEST (FXChainProcessor, EffectsRunInChainOrder)
{
    // A distortion before a feedback delay repeats the distorted sound, each
    // echo quieter; after the delay it distorts each quieter echo anew. The
    // second echo tells the two orders apart.
    auto secondEcho = [] (bool distortionFirst)
    {
        FXChainProcessor chain;
        if (distortionFirst)
            addHardDistortion (chain, "dist");
        chain.addEffect (delayType, "echo");
        chain.setEffectParameter ("echo", TreeKeys::delayTime, 10.0f);
        chain.setEffectParameter ("echo", TreeKeys::mix, 1.0f);
        if (!distortionFirst)
            addHardDistortion (chain, "dist");
        chain.prepareToPlay (48000.0, 512);
        // The echoes are 480 samples apart, which puts the second one at 960, after one pass
        // through the default feedback of 0.4.
        return runChain (chain, TestSignals::impulse (2, 1000, 0, 0.05f), 512).getSample (0, 960);
    };
    // With the distortion first the result is 0.4 * tanh (1.05), about 0.313; with it last, tanh
    // (21 * 0.02), about 0.397. The two orders lie far outside each other's tolerance.
    EXPECT_NEAR (secondEcho (true), 0.4f * hardDistortion (0.05f), 1.0e-6f);
    EXPECT_NEAR (secondEcho (false), hardDistortion (0.4f * 0.05f), 1.0e-6f);

    // Moving the delay (at mix 0) in front leaves the distortion last.
    FXChainProcessor chain;
    addHardDistortion (chain, "dist");
    chain.addEffect (delayType, "echo");
    // At mix 0 the delay passes its input on unchanged, so the output depends on the distortion
    // alone; the id check below is what shows the new order.
    chain.setEffectParameter ("echo", TreeKeys::mix, 0.0f);
    chain.moveEffect (1, 0);
    EXPECT_EQ (chain.getEffectIdAt (0), "echo");
    chain.prepareToPlay (48000.0, 512);
    const auto input = stereoSignal (1000);
    EXPECT_NEAR (runChain (chain, input, 512).getSample (1, 500), hardDistortion (input.getSample (1, 500)), 1.0e-6f);
}

TEST (FXChainProcessor, LongerBlocksThanPreparedSoundTheSameWithoutAllocating)
{
    auto makeChain = []
    {
        auto chain = std::make_unique<FXChainProcessor>();
        chain->addEffect (chorusType, "c");
        chain->addEffect (delayType, "d");
        chain->addEffect (reverbType, "r");
        addHardDistortion (*chain, "x");
        chain->setEffectParameter ("x", TreeKeys::mix, 0.3f);
        // Prepared for 128 samples. The blocks of 1000 below are longer, and the effects with
        // memory must still give the same output bit for bit.
        chain->prepareToPlay (48000.0, 128);
        return chain;
    };
    const auto input = stereoSignal (6000);
    auto reference = makeChain();
    auto longer = makeChain();
    const auto expected = runChain (*reference, input, 128);
    const auto output = runChain (*longer, input, 1000);
    EXPECT_EQ (SignalMeasure::maxDifference (expected, output), 0.0);

    // Returns instead of marking the test as skipped, so the comparison above still counts where
    // allocations cannot be counted.
    if (!AllocationCounter::isAvailable())
        return;
    auto chain = makeChain();
    chain->setEffectEnabled ("r", false); // a fade is running during the blocks below
    auto buffer = stereoSignal (1000);
    juce::MidiBuffer midi;
    // Built before counting starts, because making a juce::String from text allocates.
    const juce::String delayId ("d");
    AllocationCounter counter;
    chain->processBlock (buffer, midi);
    chain->setEffectParameter (delayId, TreeKeys::delayTime, 20.0f);
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 128);
    chain->processBlock (block, midi);
    EXPECT_EQ (counter.getCount(), 0);
}

TEST (FXChainProcessor, UnusableDeviceSettingsLeaveTheChainSilent)
{
    for (auto bad : { std::pair<double, int>{ 0.0, 512 }, { 48000.0, 0 }, { -44100.0, 256 } })
    {
        FXChainProcessor chain;
        chain.addEffect (reverbType, "r");
        chain.prepareToPlay (bad.first, bad.second);
        // The signal goes in well above zero, so a peak of 0 means that the chain cleared the
        // buffer instead of passing it on dry.
        auto buffer = stereoSignal (512);
        juce::MidiBuffer midi;
        chain.processBlock (buffer, midi);
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (buffer), 0.0) << bad.first << " " << bad.second;
    }
}

TEST (FXChainProcessorPlugins, StereoPluginIsGivenAStereoLayoutAndItsParameters)
{
    FXChainProcessor chain;
    auto plugin = std::make_unique<FakePluginInstance> (1, 1, true);
    // The chain takes ownership on the next line, so this pointer is valid only while the slot
    // stays in the chain.
    auto* fake = plugin.get();
    ASSERT_TRUE (chain.addPluginEffect (std::move (plugin), "p"));
    EXPECT_EQ (fake->getTotalNumInputChannels(), 2);
    EXPECT_EQ (fake->getTotalNumOutputChannels(), 2);
    // Adding already prepares the plug-in once, before the chain itself has been prepared.
    EXPECT_EQ (fake->getPrepareCount(), 1);
    EXPECT_EQ (chain.getEffectTypeAt (0), pluginType);

    chain.setPluginParameter ("p", 0, 0.5f);
    EXPECT_EQ (chain.getPluginParameter ("p", 0), 0.5f);
    chain.setPluginParameter ("p", 1, 7.0f);
    EXPECT_EQ (chain.getPluginParameter ("p", 1), 1.0f);
    chain.setPluginParameter ("p", 2, 0.1f); // one past the last parameter
    // NaN is ignored and leaves parameter 0 at 0.5, while the index past the end stored nothing
    // and reads back as 0.
    chain.setPluginParameter ("p", 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (chain.getPluginParameter ("p", 0), 0.5f);
    EXPECT_EQ (chain.getPluginParameter ("p", 2), 0.0f);
    chain.setEffectParameter ("p", TreeKeys::mix, 0.0f); // built-in keys do not reach plug-ins

    chain.prepareToPlay (48000.0, 256);
    const auto input = stereoSignal (1000);
    // The fake applies parameter 0 as its gain. Halved output shows that the parameter survived
    // preparing and that the mix key had no effect.
    const auto output = runChain (chain, input, 256);
    for (int c = 0; c < 2; ++c)
        EXPECT_FLOAT_EQ (output.getSample (c, 300), 0.5f * input.getSample (c, 300));

    // The same id again: the offered instance is destroyed, the slot kept.
    bool destroyed = false;
    auto second = std::make_unique<FakePluginInstance> (2, 2);
    // The flag is set when the instance is destroyed, which must have happened by the time
    // addPluginEffect returns.
    second->setDestructionFlag (&destroyed);
    EXPECT_FALSE (chain.addPluginEffect (std::move (second), "p"));
    EXPECT_TRUE (destroyed);
    EXPECT_EQ (chain.getEffectProcessor ("p"), fake);
}

TEST (FXChainProcessorPlugins, PluginsWithOtherLayoutsGetTheirOwnChannels)
{
    struct Case
    {
        int inputs, outputs;
        // Expected left and right from the input's left and right, with the
        // plug-in at unity gain (channels it does not feed are silent).
        std::function<std::pair<float, float> (float, float)> expected;
    };
    // A single input is fed the average of left and right, so 0.6 and 0.3 arrive as 0.45, and a
    // single output is copied to both sides. With two inputs and one output only the left is
    // heard. Plug-in channels beyond the stereo pair add nothing to the output.
    const Case cases[] = {
        { 1, 1, [] (float l, float r) { return std::make_pair (0.5f * (l + r), 0.5f * (l + r)); } },
        { 2, 1, [] (float l, float) { return std::make_pair (l, l); } },
        { 1, 2, [] (float l, float r) { return std::make_pair (0.5f * (l + r), 0.0f); } },
        { 4, 6, [] (float l, float r) { return std::make_pair (l, r); } },
        { 0, 2, [] (float, float) { return std::make_pair (0.0f, 0.0f); } },
    };

    for (const auto& c : cases)
    {
        FXChainProcessor chain;
        auto plugin = std::make_unique<FakePluginInstance> (c.inputs, c.outputs);
        auto* fake = plugin.get();
        ASSERT_TRUE (chain.addPluginEffect (std::move (plugin), "p"));
        chain.prepareToPlay (48000.0, 256);

        const auto input = stereoSignal (600);
        const auto output = runChain (chain, input, 256);
        // Inputs and outputs share one buffer, so it needs room for the larger of the two counts:
        // 6 channels for 4 in and 6 out.
        EXPECT_EQ (fake->getLastNumChannelsProcessed(), juce::jmax (c.inputs, c.outputs));
        // These samples lie in the first block, just after the second one starts at 256, and at
        // the end of the short last block of 88 samples.
        for (int i : { 10, 257, 599 })
        {
            const auto [left, right] = c.expected (input.getSample (0, i), input.getSample (1, i));
            EXPECT_FLOAT_EQ (output.getSample (0, i), left) << c.inputs << " in, " << c.outputs << " out";
            EXPECT_FLOAT_EQ (output.getSample (1, i), right) << c.inputs << " in, " << c.outputs << " out";
        }
    }

    // A plug-in that outputs nothing is refused and not kept.
    FXChainProcessor chain;
    bool destroyed = false;
    auto silent = std::make_unique<FakePluginInstance> (2, 0);
    silent->setDestructionFlag (&destroyed);
    EXPECT_FALSE (chain.addPluginEffect (std::move (silent), "p"));
    EXPECT_TRUE (destroyed);
    EXPECT_EQ (chain.getNumEffects(), 0);
    EXPECT_FALSE (chain.addPluginEffect (nullptr, "q"));
}

TEST (FXChainProcessorPlugins, NonFiniteOutputIsSilencedAndTheEffectsAfterStayClean)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        FXChainProcessor chain;
        auto plugin = std::make_unique<FakePluginInstance> (2, 2, true);
        auto* fake = plugin.get();
        // Captured by reference below, since the count has to last from one block to the next. The
        // bad sample lands at 256 + 17 = 273 on the right side.
        int blocks = 0;
        // One bad sample in its second block, then well-behaved again.
        fake->setProcess (
            [&blocks, bad] (juce::AudioBuffer<float>& buffer)
            {
                if (++blocks == 2)
                    buffer.setSample (1, 17, bad);
            });
        ASSERT_TRUE (chain.addPluginEffect (std::move (plugin), "p"));
        chain.addEffect (delayType, "echo");
        chain.addEffect (reverbType, "room");
        chain.prepareToPlay (48000.0, 256);
        // Read after preparing, which may reset the plug-in too, so the check below counts just
        // the reset caused by the bad block.
        const int resetsBefore = fake->getResetCount();

        const auto input = stereoSignal (48000);
        const auto output = runChain (chain, input, 256);

        EXPECT_TRUE (SignalMeasure::allFinite (output));
        EXPECT_EQ (fake->getResetCount(), resetsBefore + 1);
        // The bad block is silent at the plug-in; the rest still sounds, echoes and all.
        EXPECT_GT (SignalMeasure::rms (output, 0, 40000, 8000), 0.05);
    }
}
