#include "model/EffectChainEdits.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The edits of an effects chain made without a window, as the renderer and
// tests make them: each user edit is one named undo step that gives the
// object back as it was.
namespace
{
juce::ValueTree delayEffect (const juce::String& slot)
{
    juce::ValueTree effect (TreeKeys::effect);
    effect.setProperty (TreeKeys::fxSlotUuid, slot, nullptr);
    effect.setProperty (TreeKeys::effectType, (int) EffectType::Delay, nullptr);
    effect.setProperty (TreeKeys::enabled, true, nullptr);
    effect.setProperty (TreeKeys::mix, 0.3, nullptr);
    return effect;
}

juce::String slotOf (const juce::ValueTree& chain, int index) { return chain.getChild (index)[TreeKeys::fxSlotUuid]; }

TEST (EffectChainEdits, EachEditIsOneNamedUndoStepAndUndoGivesTheObjectBack)
{
    juce::UndoManager undo;
    auto object = createDefaultSpaceObject ("Beat", (int) ObjectType::WaveLooper);
    ASSERT_FALSE (object.getChildWithName (TreeKeys::fxChain).isValid());
    EffectChainEdits chain (&undo);
    chain.setTarget (object);

    std::vector<juce::ValueTree> before;
    juce::StringArray names;
    const auto edit = [&] (const juce::String& name, std::function<void()> doIt)
    {
        before.push_back (object.createCopy());
        undo.beginNewTransaction (name); // what the caller names a step of its own
        doIt();
        names.add (undo.getUndoDescription());
    };

    edit ({}, [&] { chain.addEffect (delayEffect ("d1")); });
    edit ({}, [&] { ASSERT_TRUE (chain.addPluginEffect ("VST3-Level", "Level", { { 2, "Output Gain", 0.0f, 1.0f, 0.5f } })); });
    const auto plugin = slotOf (chain.getChain(), 1);
    edit ({}, [&] { chain.addEffect (delayEffect ("d2")); });
    edit ("Adjust Parameter", [&] { chain.setParameter ("d1", "mix", 0.8); });
    edit ("Adjust Parameter", [&] { chain.setParameter (plugin, "pluginParam_2", 0.9); });
    edit ({}, [&] { ASSERT_TRUE (chain.replaceExposedParams (plugin, { { 4, "Drive", 0.0f, 2.0f, 1.0f } })); });
    edit ("Toggle Property", [&] { chain.setEffectEnabled ("d2", false); });
    edit ("Move Effect", [&] { chain.moveEffect ("d2", -1); });
    edit ("Remove Effect", [&] { chain.removeEffect ("d1"); });

    EXPECT_EQ (names.joinIntoString ("|"), "Add Effect|Add Plugin Effect|Add Effect|Adjust Parameter|Adjust Parameter"
                                           "|Update Exposed Params|Toggle Property|Move Effect|Remove Effect");
    const auto& fx = chain.getChain();
    ASSERT_EQ (fx.getNumChildren(), 2);
    EXPECT_EQ (slotOf (fx, 0), "d2");
    EXPECT_FALSE ((bool) fx.getChild (0)[TreeKeys::enabled]);
    EXPECT_EQ (fx.getChild (1)[TreeKeys::pluginId].toString(), "VST3-Level");
    double drive = 0.0;
    ASSERT_TRUE (chain.findStoredValue (plugin, "pluginParam_4", drive)) << "a new exposed parameter reads its default";
    EXPECT_EQ (drive, 1.0);
    EXPECT_EQ (chain.getExposedParams (plugin).size(), 1);

    // One undo per edit, last first; the first takes the chain away with its effect.
    for (auto i = before.size(); i-- > 0;)
    {
        SCOPED_TRACE ("undoing " + names[(int) i]);
        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (object.isEquivalentTo (before[i]));
    }
    EXPECT_FALSE (object.getChildWithName (TreeKeys::fxChain).isValid());
}

TEST (EffectChainEdits, EditsOfAnEffectThatIsGoneChangeNothing)
{
    juce::UndoManager undo;
    juce::ValueTree space (TreeKeys::space);
    EffectChainEdits chain (&undo);
    chain.setTarget (space);
    chain.addEffect (delayEffect ("d1"));
    // An undo took the chain away behind the editor's back.
    ASSERT_TRUE (undo.undo());
    const auto emptySpace = space.createCopy();

    chain.setParameter ("d1", "mix", 1.0);
    chain.setEffectEnabled ("d1", false);
    chain.moveEffect ("d1", 1);
    chain.removeEffect ("d1");
    EXPECT_FALSE (chain.replaceExposedParams ("d1", {}));
    double value = 0.0;
    EXPECT_FALSE (chain.findStoredValue ("d1", "mix", value));
    EXPECT_TRUE (space.isEquivalentTo (emptySpace));

    // Without a target, nothing is added.
    EffectChainEdits nowhere (&undo);
    nowhere.addEffect (delayEffect ("d2"));
    EXPECT_FALSE (nowhere.addPluginEffect ("id", "name", {}));
    EXPECT_FALSE (nowhere.getChain().isValid());
}

TEST (EffectChainEdits, StoredValuesAreThoseTheDocumentKeeps)
{
    auto object = createDefaultSpaceObject ("Beat", (int) ObjectType::WaveLooper);
    EffectChainEdits chain (nullptr);
    chain.setTarget (object);
    chain.addEffect (delayEffect ("d1"));
    ASSERT_TRUE (chain.addPluginEffect ("id", "Level", { { 2, "Output Gain", 0.0f, 1.0f, 0.25f } }));
    const auto plugin = slotOf (chain.getChain(), 1);

    struct Case
    {
        juce::String slot, param;
        bool found;
        double value;
    };
    const Case cases[] = {
        { "d1", "mix", true, 0.3 },              // stored, read as the engine takes it (single precision)
        { "d1", "feedback", false, 0.0 },        // not stored: the caller shows the effect's default
        { plugin, "pluginParam_2", true, 0.25 }, // the default until set
        { plugin, "pluginParam_3", false, 0.0 }, // not exposed
        { plugin, "pluginParam_x", false, 0.0 }, // not a parameter id
        { "nope", "mix", false, 0.0 },
    };
    for (const auto& c : cases)
    {
        double value = 0.0;
        EXPECT_EQ (chain.findStoredValue (c.slot, c.param, value), c.found) << c.slot << " " << c.param;
        EXPECT_NEAR (value, c.value, 1.0e-6) << c.slot << " " << c.param;
    }
}
} // namespace
