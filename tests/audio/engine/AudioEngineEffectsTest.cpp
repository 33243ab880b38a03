/*
 * Checks how effect nodes in the document become running processors in the engine, and that the
 * two stay in step through edits, undo, saving and device restarts. The tests build effect nodes,
 * start the engine, change the tree or the running instance, then look the processor up by owner
 * and slot id and compare. Edited parameter values are read after a block has been rendered,
 * whereas adding, removing or moving an effect is checked straight after the edit. HostingHarness
 * supplies the fake plug-in and takes the engine down before the lists it points to.
 */
#include "audio/effects/DelayEffect.h"
#include "support/EngineHarness.h"
#include "support/FakePluginFormat.h"
#include "support/ObjectUuid.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

namespace
{
// The slot id is the key that ties an effect node to its running processor, and the prefix of
// binding and LFO targets.
juce::String slotOf (const juce::ValueTree& effect) { return effect[TreeKeys::fxSlotUuid].toString(); }

// An engine that can host the fake plug-in.
struct HostingHarness : EngineHarness
{
    // The sources are handed over in the body, when the base's engine and this struct's own lists
    // both exist.
    explicit HostingHarness (double rate = 48000.0, int size = 512)
        : EngineHarness (rate, size)
    {
        formats.addFormat (new FakePluginFormat());
        known.addType (FakePluginFormat::description());
        engine->setPluginSources (&formats, &known);
    }

    // Members of this struct are destroyed before those of the base, and the engine holds pointers
    // to formats and known. It is therefore stopped and deleted here, while both lists still
    // exist.
    ~HostingHarness()
    {
        engine->audioDeviceStopped();
        engine.reset();
    }

    // Adds a plug-in whose parameter 1 is exposed with a stored value and range. The node is
    // filled in before it joins the chain, so the engine sees it complete. Only the steps that
    // attach nodes use the undo manager, so a chain created here can be undone together with its
    // effect.
    static juce::ValueTree addPlugin (juce::ValueTree owner, double value, double min, double max,
                                      juce::UndoManager* undo = nullptr)
    {
        auto effect = EngineHarness::makeEffect ((int) EffectType::Plugin);
        effect.setProperty (TreeKeys::pluginId, FakePluginFormat::description().createIdentifierString(), nullptr);
        juce::ValueTree exposed (TreeKeys::exposedParams);
        juce::ValueTree param (TreeKeys::exposedParam);
        param.setProperty (TreeKeys::paramIndex, 1, nullptr);
        param.setProperty (TreeKeys::paramMin, min, nullptr);
        param.setProperty (TreeKeys::paramMax, max, nullptr);
        param.setProperty (TreeKeys::paramValue, value, nullptr);
        exposed.appendChild (param, nullptr);
        effect.appendChild (exposed, nullptr);

        auto chain = owner.getChildWithName (TreeKeys::fxChain);

        if (!chain.isValid())
        {
            chain = juce::ValueTree (TreeKeys::fxChain);
            owner.appendChild (chain, undo);
        }

        chain.appendChild (effect, undo);
        return effect;
    }

    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList known;
};

// Keeps addresses for comparison only. They must not be dereferenced later, because the processors
// are about to be destroyed.
struct ClosingRecorder : AudioEngine::EffectProcessorListener
{
    void effectProcessorClosing (juce::AudioProcessor& processor) override { closed.push_back (&processor); }
    std::vector<juce::AudioProcessor*> closed;
};

// Reads the order of the running effects, and treeOrder() that of the document; equal lists mean
// the same effects in the same places.
juce::StringArray chainOrder (FXChainProcessor& chain)
{
    juce::StringArray ids;

    for (int i = 0; i < chain.getNumEffects(); ++i)
        ids.add (chain.getEffectIdAt (i));

    return ids;
}

juce::StringArray treeOrder (const juce::ValueTree& owner)
{
    juce::StringArray ids;

    for (const auto& child : owner.getChildWithName (TreeKeys::fxChain))
        ids.add (slotOf (child));

    return ids;
}
} // namespace

// Exposed plug-in parameters are stored in their own range and reach the
// plug-in normalised to 0..1.
TEST (AudioEngineEffects, PluginParametersAreNormalisedFromTheirStoredRange)
{
    struct Case
    {
        const char* name;
        double value, min, max;
        float expected;
    };

    // The expected values follow (value - min) / (max - min), held within 0 to 1: 2.5 in 0 to 10
    // gives 0.25, and -4 would give -0.4 but ends at 0. For 5 to 5 that division would be by zero,
    // so the result must be 0.
    for (const auto& c : { Case{ "quarter", 2.5, 0.0, 10.0, 0.25f }, Case{ "below the range", -4.0, 0.0, 10.0, 0.0f },
                           Case{ "empty range", 3.0, 5.0, 5.0, 0.0f } })
    {
        SCOPED_TRACE (c.name);
        HostingHarness h;
        auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
        auto plugin = HostingHarness::addPlugin (looper, c.value, c.min, c.max);
        h.start();
        h.play();
        h.render (1);

        // Passing false looks in the object's own chain; the Space's chain is reached with true.
        auto* processor = h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin));
        ASSERT_NE (processor, nullptr);
        EXPECT_NEAR (processor->getParameters()[1]->getValue(), c.expected, 1.0e-6f);
    }

    // A later edit of the value arrives with the next block.
    HostingHarness h;
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    auto plugin = HostingHarness::addPlugin (looper, 2.5, 0.0, 10.0);
    h.start();
    h.play();
    // The engine is already playing, so this tests an edit to a live plug-in and not its initial
    // setup: 7.5 in 0 to 10 is 0.75.
    plugin.getChildWithName (TreeKeys::exposedParams).getChild (0).setProperty (TreeKeys::paramValue, 7.5, nullptr);
    h.render (1);
    EXPECT_NEAR (h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin))->getParameters()[1]->getValue(), 0.75f,
                 1.0e-6f);
}

// Saving stores each running plug-in's state in its node, for object chains
// and the Space's own chain alike, and a reload brings it back.
TEST (AudioEngineEffects, PluginStatesAreCapturedAndRestored)
{
    HostingHarness h;
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    auto onObject = HostingHarness::addPlugin (looper, 0.0, 0.0, 1.0);
    auto onSpace = HostingHarness::addPlugin (h.space(), 0.0, 0.0, 1.0);
    h.start();

    auto* objectPlugin = h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (onObject));
    auto* spacePlugin = h.engine->findEffectProcessor ({}, true, slotOf (onSpace));
    ASSERT_NE (objectPlugin, nullptr);
    ASSERT_NE (spacePlugin, nullptr);
    // Parameter 0 is changed on the instance itself and is not the exposed one, so the document
    // learns of it only through the captured state. Both values are exact in binary, which suits
    // the exact comparison below.
    objectPlugin->getParameters()[0]->setValue (0.125f);
    spacePlugin->getParameters()[0]->setValue (0.375f);

    h.engine->captureAudioPluginStates();
    EXPECT_TRUE (onObject[TreeKeys::pluginState].toString().isNotEmpty());
    EXPECT_TRUE (onSpace[TreeKeys::pluginState].toString().isNotEmpty());

    // Going to no Space and back makes the engine build the chains again from the document; a
    // crossfade time of 0 leaves no fade for the old ones.
    h.engine->setCrossfadeTime (0.0f);
    h.engine->setCurrentSpace ({});
    h.engine->setCurrentSpace (h.space());
    // The instances are looked up again, since the earlier pointers may not outlive the switch.
    EXPECT_EQ (h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (onObject))->getParameters()[0]->getValue(), 0.125f);
    EXPECT_EQ (h.engine->findEffectProcessor ({}, true, slotOf (onSpace))->getParameters()[0]->getValue(), 0.375f);
}

// Every plug-in runs at the device's rate and block size: one built before
// the device starts, one added while it runs (which restores its stored state
// at that rate), in an object's chain and the Space's, and all of them again
// when the device starts anew at other settings.
TEST (AudioEngineEffects, PluginsRunAtTheDevicesRateAndBlockSize)
{
    // These settings differ from the harness defaults of 48000 and 512, so a plug-in prepared with
    // the defaults would show up.
    HostingHarness h (96000.0, 256);
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    auto early = HostingHarness::addPlugin (looper, 0.0, 0.0, 1.0);
    auto onSpace = HostingHarness::addPlugin (h.space(), 0.0, 0.0, 1.0);
    h.start();

    // Looks the instance up on each call, since a restart may replace it. An effect's parent is
    // its fxChain and its grandparent the owner, which tells the Space's effect from the object's.
    // The lambda uses EXPECT because the fatal ASSERT macros need a function that returns void.
    const auto plugin = [&] (const juce::ValueTree& effect)
    {
        const bool spaceChain = effect.getParent().getParent() == h.space();
        auto* found = dynamic_cast<FakePluginInstance*> (
            h.engine->findEffectProcessor (spaceChain ? juce::String() : uuidOf (looper), spaceChain, slotOf (effect)));
        EXPECT_NE (found, nullptr);
        return found;
    };

    h.engine->captureAudioPluginStates();
    // The copy carries the state captured just before, which is what the engine has to restore. It
    // also carries the slot id, which is replaced so that two effects in one chain do not answer
    // to the same id.
    auto late = early.createCopy();
    late.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toDashedString().removeCharacters ("-"), nullptr);
    ASSERT_TRUE (late[TreeKeys::pluginState].toString().isNotEmpty());
    looper.getChildWithName (TreeKeys::fxChain).appendChild (late, nullptr);

    for (const auto& effect : { early, onSpace, late })
    {
        ASSERT_NE (plugin (effect), nullptr);
        EXPECT_EQ (plugin (effect)->getRunningRate(), 96000.0);
        EXPECT_EQ (plugin (effect)->getRunningBlockSize(), 256);
    }

    EXPECT_EQ (plugin (late)->getRateAtStateRestore(), 96000.0) << "the stored state is restored at the rate it will run at";

    // The engine is stopped before the assignment destroys the old device, and started only once
    // the new one exists.
    h.engine->audioDeviceStopped();
    h.device = std::make_unique<OfflineAudioDevice> (44100.0, 128);
    h.engine->audioDeviceAboutToStart (h.device.get());

    for (const auto& effect : { early, onSpace, late })
    {
        EXPECT_EQ (plugin (effect)->getRunningRate(), 44100.0);
        EXPECT_EQ (plugin (effect)->getRunningBlockSize(), 128);
    }
}

// Reordering moves the running effects: a plug-in keeps its instance (and
// every change made since the last save), and an effect put back by undo
// returns to its place in the chain.
TEST (AudioEngineEffects, ReorderingAndUndoKeepTheChainInTheDocumentsOrder)
{
    HostingHarness h;
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    auto delay = EngineHarness::addEffect (looper, (int) EffectType::Delay);
    auto reverb = EngineHarness::addEffect (looper, (int) EffectType::Reverb);
    auto plugin = HostingHarness::addPlugin (looper, 0.0, 0.0, 1.0);
    h.start();
    h.play();
    // This reference is used across the move, the removal and the undo, so the chain object must
    // stay the same while its effects change.
    auto& chain = *h.engine->getObjectChain (uuidOf (looper));

    auto* instance = h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin));
    // Set on the instance alone and never captured, so a plug-in rebuilt from the document would
    // lose it.
    instance->getParameters()[0]->setValue (0.3f);
    const int instancesBefore = FakePluginFormat::liveInstances.load();

    auto fxChain = looper.getChildWithName (TreeKeys::fxChain);
    // Delay, reverb, plug-in becomes plug-in, delay, reverb.
    fxChain.moveChild (2, 0, &h.undo);
    EXPECT_EQ (chainOrder (chain), treeOrder (looper));
    EXPECT_EQ (h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin)), instance);
    EXPECT_EQ (instance->getParameters()[0]->getValue(), 0.3f);
    EXPECT_EQ (FakePluginFormat::liveInstances.load(), instancesBefore);

    // Separates the removal from the move, so the undo below takes back only the removal.
    h.undo.beginNewTransaction();
    fxChain.removeChild (reverb, &h.undo);
    EXPECT_EQ (chain.getNumEffects(), 2);
    h.undo.undo();
    EXPECT_EQ (chainOrder (chain), treeOrder (looper));
    EXPECT_EQ (chain.getNumEffects(), 3);
    EXPECT_TRUE (SignalMeasure::allFinite (h.render (4)));
    juce::ignoreUnused (delay);
}

// Covers two ways an instance goes: its effect node is removed, or the object that owns the chain
// is. In both, the callback must have come by the time removeChild returns, without a block being
// rendered.
TEST (AudioEngineEffects, ListenersHearOfAnInstanceBeforeItIsDestroyed)
{
    HostingHarness h;
    ClosingRecorder closing;
    h.engine->addEffectProcessorListener (&closing);
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    auto plugin = HostingHarness::addPlugin (looper, 0.0, 0.0, 1.0);
    h.start();

    auto* instance = h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin));
    // The local handle keeps the removed node alive, so its slot id can still be used for the
    // look-up afterwards.
    looper.getChildWithName (TreeKeys::fxChain).removeChild (plugin, nullptr);
    ASSERT_EQ (closing.closed.size(), 1u);
    EXPECT_EQ (closing.closed[0], instance);
    EXPECT_EQ (h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin)), nullptr);

    // Removing the object closes whatever its chain held.
    HostingHarness::addPlugin (looper, 0.0, 0.0, 1.0);
    h.objects().removeChild (looper, nullptr);
    EXPECT_EQ (closing.closed.size(), 2u);
    // The recorder is destroyed before the harness, whose destructor deletes the engine, so it is
    // unregistered first.
    h.engine->removeEffectProcessorListener (&closing);
}

// An fxChain node added or removed whole (undo of a first effect) rebuilds
// the owner's chain.
TEST (AudioEngineEffects, AWholeChainNodeAddedOrRemovedRebuildsTheChain)
{
    for (const bool onSpace : { false, true })
    {
        SCOPED_TRACE (onSpace ? "Space chain" : "object chain");
        HostingHarness h;
        auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
        h.start();
        h.play();
        auto owner = onSpace ? h.space() : looper;
        // Fetched anew on each use, because a rebuild may replace the chain object.
        const auto chainNow = [&] { return onSpace ? h.engine->getSpaceChain() : h.engine->getObjectChain (uuidOf (looper)); };

        h.undo.beginNewTransaction();
        EngineHarness::addEffect (owner, (int) EffectType::Distortion, &h.undo);
        ASSERT_NE (chainNow(), nullptr);
        EXPECT_EQ (chainNow()->getNumEffects(), 1);

        h.undo.undo();
        // After the undo the chain must still exist with no effects in it: the pointer is used
        // here without a null check.
        EXPECT_EQ (chainNow()->getNumEffects(), 0);
        h.undo.redo();
        EXPECT_EQ (chainNow()->getNumEffects(), 1);
        EXPECT_TRUE (SignalMeasure::allFinite (h.render (4)));
    }
}

// Effect values edited in the document are heard; the enable switch too.
TEST (AudioEngineEffects, EffectEditsReachTheChain)
{
    EngineHarness h;
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    auto delay = EngineHarness::addEffect (looper, (int) EffectType::Delay);
    h.start();
    h.play();
    delay.setProperty (TreeKeys::feedback, 0.7, nullptr);
    delay.setProperty (TreeKeys::enabled, false, nullptr);
    // Gives both edits a block in which to arrive. The disabled effect must stay in the chain and
    // still take its new feedback value.
    h.render (1);

    auto& chain = *h.engine->getObjectChain (uuidOf (looper));
    auto* effect = dynamic_cast<DelayEffect*> (chain.getEffectProcessor (slotOf (delay)));
    ASSERT_NE (effect, nullptr);
    EXPECT_FLOAT_EQ (effect->getFeedback(), 0.7f);
    EXPECT_FALSE (chain.isEffectEnabled (slotOf (delay)));
}

// A plug-in that suddenly outputs non-numbers, on an object or on the Space,
// costs that plug-in's sound but never the program's: the output stays
// finite and the other objects are heard again at once.
TEST (AudioEngineEffects, APluginThatOutputsNonNumbersDoesNotPoisonTheOutput)
{
    for (const bool onSpace : { false, true })
    {
        SCOPED_TRACE (onSpace ? "Space chain" : "object chain");
        HostingHarness h;
        auto bad = h.add (h.makeDcLooper (0.05f, 0.0f));
        auto good = h.add (h.makeDcLooper (0.05f, 1.0f));
        auto plugin = HostingHarness::addPlugin (onSpace ? h.space() : bad, 0.0, 0.0, 1.0);
        h.start();
        h.play();

        auto* instance =
            dynamic_cast<FakePluginInstance*> (h.engine->findEffectProcessor (uuidOf (bad), onSpace, slotOf (plugin)));
        ASSERT_NE (instance, nullptr);
        // One NaN per block in the left channel is enough, since sums and feedback that take it in
        // become NaN as well.
        instance->setProcess ([] (juce::AudioBuffer<float>& buffer) { buffer.setSample (0, 3, std::nanf ("")); });

        const auto out = h.render (20);
        EXPECT_TRUE (SignalMeasure::allFinite (out));

        if (!onSpace)
        {
            // This is the last right-channel sample of the 20 blocks, index 10239, where the good
            // looper at x = 1.0 should sound. It is not asked for on the Space, where the failing
            // plug-in sits behind both loopers.
            EXPECT_GT (out.getSample (1, 20 * 512 - 1), 0.01f);
        }
    }
}

// Chains have no fixed length: an effect far down a chain that grew while
// playing still follows its axis binding and its plug-in parameter edits.
TEST (AudioEngineEffects, EffectsFarDownALongChainFollowBindingsAndEdits)
{
    HostingHarness h;
    auto looper = h.makeDcLooper (0.05f, 0.25f, 0.5f);
    EngineHarness::addEffect (looper, (int) EffectType::Delay);
    h.add (looper);
    h.start();
    h.play();
    // One block is rendered with a single effect in the chain, so everything added below makes it
    // grow while playing.
    h.render (1);

    // Ends up holding the last delay added: the first one and the 24 new ones fill indices 0 to
    // 24, which puts the plug-in at 25.
    juce::ValueTree delay;

    for (int i = 0; i < 24; ++i)
        delay = EngineHarness::addEffect (looper, (int) EffectType::Delay);

    auto plugin = HostingHarness::addPlugin (looper, 2.5, 0.0, 10.0);
    ASSERT_EQ (looper.getChildWithName (TreeKeys::fxChain).indexOf (plugin), 25);

    juce::ValueTree binding (TreeKeys::axisBinding);
    binding.setProperty (TreeKeys::bindParam, slotOf (delay) + ":delayTime", nullptr);
    binding.setProperty (TreeKeys::bindAxis, (int) Axis::X, nullptr);
    looper.appendChild (binding, nullptr);
    h.render (2);

    auto* effect = dynamic_cast<DelayEffect*> (h.engine->getObjectChain (uuidOf (looper))->getEffectProcessor (slotOf (delay)));
    ASSERT_NE (effect, nullptr);
    // The binding maps x onto a delay time of 1 to 2000: x = 0.25 gives 500.75, and moving the
    // object to x = 1.0 below gives 2000.
    EXPECT_NEAR (effect->getDelayTime(), 1.0f + 1999.0f * 0.25f, 0.01f);

    looper.setProperty (TreeKeys::posX, 1.0, nullptr);
    plugin.getChildWithName (TreeKeys::exposedParams).getChild (0).setProperty (TreeKeys::paramValue, 7.5, nullptr);
    h.render (2);
    EXPECT_NEAR (effect->getDelayTime(), 2000.0f, 0.01f);
    EXPECT_NEAR (h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin))->getParameters()[1]->getValue(), 0.75f,
                 1.0e-6f);
}

// An oscillator reaches a plug-in parameter far down a long chain: the value
// the plug-in holds after a block is the oscillator's swing around the stored
// one, not the stored value.
TEST (AudioEngineEffects, OscillatorsReachEffectsFarDownALongChain)
{
    HostingHarness h;
    auto looper = h.makeDcLooper (0.05f, 0.25f, 0.5f);

    for (int i = 0; i < 24; ++i)
        EngineHarness::addEffect (looper, (int) EffectType::Delay);

    auto plugin = HostingHarness::addPlugin (looper, 5.0, 0.0, 10.0);
    ASSERT_EQ (looper.getChildWithName (TreeKeys::fxChain).indexOf (plugin), 24);
    // The 1 at the end of the target is the parameter index that addPlugin exposes. The stored 5
    // in 0 to 10 is 0.5 once normalised, and a square wave at this depth takes it to 0 or 1.
    EngineHarness::addLfo (looper, slotOf (plugin) + ":pluginParam_1", 1.0f, 1.0f, (int) LfoShape::Square);
    h.add (looper);
    h.start();
    h.play();
    h.render (2);

    auto* processor = h.engine->findEffectProcessor (uuidOf (looper), false, slotOf (plugin));
    ASSERT_NE (processor, nullptr);
    const float value = processor->getParameters()[1]->getValue();
    // Either end is accepted, so the check does not depend on the oscillator's phase; an untouched
    // 0.5 would fail both comparisons.
    EXPECT_TRUE (std::abs (value - 1.0f) < 1.0e-6f || std::abs (value) < 1.0e-6f) << value;
}
