/*
 * Exercises EffectParameterMenu without opening a window: a context names the owner, its effect
 * chain, a slot and a parameter, build turns it into a menu, and apply carries out one chosen id
 * on the tree. Axis bindings and LFOs are children of the owner that refer to the parameter by a
 * "slot:parameter" key, while gravity is a property of the effect or of the plug-in's parameter
 * node. The tests apply a choice, then read the tree or build the menu again.
 */
#include "inspector/effects/EffectParameterMenu.h"
#include "inspector/ParameterMenu.h"

#include "inspector/effects/ScriptedEffectsDialogs.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

// The right-click menu of an effect parameter: what it offers for an object's
// chain and a Space's, and what each choice writes into the document.
namespace
{
// An object whose chain holds a delay in slot d1 and a plug-in in slot p1 with one exposed
// parameter. A juce::ValueTree is a handle to a shared node, so delay, plugin and param remain the
// nodes inside the chain and show what apply writes there.
struct Document
{
    Document()
    {
        object.setProperty (TreeKeys::uuid, "obj", nullptr);
        juce::ValueTree chain (TreeKeys::fxChain);
        delay.setProperty (TreeKeys::fxSlotUuid, "d1", nullptr);
        delay.setProperty (TreeKeys::effectType, 0, nullptr);
        chain.appendChild (delay, nullptr);
        plugin.setProperty (TreeKeys::fxSlotUuid, "p1", nullptr);
        plugin.setProperty (TreeKeys::effectType, 100, nullptr);
        juce::ValueTree params (TreeKeys::exposedParams);
        param.setProperty (TreeKeys::paramIndex, 2, nullptr);
        params.appendChild (param, nullptr);
        plugin.appendChild (params, nullptr);
        chain.appendChild (plugin, nullptr);
        object.appendChild (chain, nullptr);
    }

    // Made afresh for each call, so every menu or choice starts from the tree as the previous
    // choice left it.
    EffectParameterMenu::Context context (const juce::String& slot, const juce::String& paramId) const
    {
        return EffectParameterMenu::makeContext (object, object.getChildWithName (TreeKeys::fxChain), slot, paramId);
    }

    // In the joined text a lone "-" is a separator and a trailing "*" marks a ticked item.
    juce::String menuOf (const juce::String& slot, const juce::String& paramId) const
    {
        return ScriptedEffectsDialogs::itemTexts (EffectParameterMenu::build (context (slot, paramId))).joinIntoString ("|");
    }

    juce::ValueTree bindingFor (const juce::String& key) const
    {
        for (const auto& child : object)
            if (child.hasType (TreeKeys::axisBinding) && child[TreeKeys::bindParam].toString() == key)
                return child;
        // An invalid tree means there is no binding; a property read from it is a void var, which
        // converts to 0.
        return {};
    }

    juce::UndoManager undo;
    juce::ValueTree object{ TreeKeys::spaceObject };
    juce::ValueTree delay{ TreeKeys::effect };
    juce::ValueTree plugin{ TreeKeys::effect };
    juce::ValueTree param{ TreeKeys::exposedParam };
};

TEST (EffectParameterMenu, OffersAxisLfoAndGravityForAnObjectAndOnlyLfoForASpace)
{
    Document doc;
    EXPECT_EQ (doc.menuOf ("d1", "feedback"), "Map to Axis X|Map to Axis Y|Map to Axis Z|-|Add LFO...|-|Gravity");

    juce::ValueTree space (TreeKeys::space);
    // A node can have just one parent, so the Space gets a deep copy. The copied slot keeps its
    // id, so "d1" is found there too.
    space.appendChild (doc.object.getChildWithName (TreeKeys::fxChain).createCopy(), nullptr);
    const auto spaceMenu = EffectParameterMenu::build (
        EffectParameterMenu::makeContext (space, space.getChildWithName (TreeKeys::fxChain), "d1", "feedback"));
    EXPECT_EQ (ScriptedEffectsDialogs::itemTexts (spaceMenu).joinIntoString ("|"), "Add LFO...");

    // A bound axis is ticked and can be unmapped.
    EffectParameterMenu::apply (doc.context ("d1", "feedback"), ParameterMenuId::MapAxisY, &doc.undo);
    EXPECT_EQ (doc.menuOf ("d1", "feedback"),
               "Map to Axis X|Map to Axis Y *|Map to Axis Z|Unmap from Axis|-|Add LFO...|-|Gravity");
}

TEST (EffectParameterMenu, AxisChoicesReplaceOrRemoveTheBinding)
{
    Document doc;
    const juce::String key = "d1:mix";

    EffectParameterMenu::apply (doc.context ("d1", "mix"), ParameterMenuId::MapAxisY, &doc.undo);
    EXPECT_EQ ((int) doc.bindingFor (key)[TreeKeys::bindAxis], 1);

    // X while Y is bound: the Y binding becomes an X binding.
    EffectParameterMenu::apply (doc.context ("d1", "mix"), ParameterMenuId::MapAxisX, &doc.undo);
    EXPECT_EQ ((int) doc.bindingFor (key)[TreeKeys::bindAxis], 0);
    // X is stored as 0, which is also what a missing binding would read as, so the count is needed
    // to prove that one binding is left and not none or two.
    int bindings = 0;
    for (const auto& child : doc.object)
        bindings += child.hasType (TreeKeys::axisBinding) ? 1 : 0;
    EXPECT_EQ (bindings, 1);

    // Choosing the ticked axis again unmaps it.
    EffectParameterMenu::apply (doc.context ("d1", "mix"), ParameterMenuId::MapAxisX, &doc.undo);
    EXPECT_FALSE (doc.bindingFor (key).isValid());

    EffectParameterMenu::apply (doc.context ("d1", "mix"), ParameterMenuId::MapAxisZ, &doc.undo);
    EffectParameterMenu::apply (doc.context ("d1", "mix"), ParameterMenuId::UnmapAxis, &doc.undo);
    EXPECT_FALSE (doc.bindingFor (key).isValid());
}

TEST (EffectParameterMenu, EditsTheFirstMatchingLfoAndRemovesTheLast)
{
    Document doc;
    const auto added = EffectParameterMenu::apply (doc.context ("d1", "delayTime"), ParameterMenuId::AddLfo, &doc.undo);
    ASSERT_TRUE (added.isValid());
    EXPECT_EQ (added[TreeKeys::lfoTarget].toString(), "d1:delayTime");
    EXPECT_EQ ((double) added[TreeKeys::lfoRate], 1.0);
    EXPECT_EQ ((double) added[TreeKeys::lfoDepth], 0.5);
    // The LFO hangs from the object, not from the effect; its target key is what ties it to the
    // parameter.
    EXPECT_EQ (added.getParent(), doc.object);
    EXPECT_EQ (doc.menuOf ("d1", "delayTime"), "Map to Axis X|Map to Axis Y|Map to Axis Z|-|Edit LFO...|Remove LFO|-|Gravity");

    // The copy has the same target and comes after the original, so taking the first match and
    // taking the last give different nodes.
    const auto second = added.createCopy();
    doc.object.appendChild (second, nullptr);
    // Comparing two ValueTrees compares the nodes they refer to, not their contents, so returning
    // the equal copy would fail here.
    EXPECT_EQ (EffectParameterMenu::apply (doc.context ("d1", "delayTime"), ParameterMenuId::EditLfo, &doc.undo), added);
    EffectParameterMenu::apply (doc.context ("d1", "delayTime"), ParameterMenuId::RemoveLfo, &doc.undo);
    EXPECT_EQ (added.getParent(), doc.object) << "the first stays";
    EXPECT_FALSE (second.getParent().isValid()) << "the last goes";
}

TEST (EffectParameterMenu, GravityIsStoredOnTheEffectOrOnThePluginParameter)
{
    Document doc;
    EffectParameterMenu::apply (doc.context ("d1", "feedback"), ParameterMenuId::GravityRepel, &doc.undo);
    // Repel is stored as -1, attract as 1, and off reads as 0. A built-in effect has a separate
    // gravity property for each parameter, here the one for feedback.
    EXPECT_EQ ((int) doc.delay[TreeKeys::gravRecvFeedback], -1);
    EXPECT_EQ (EffectParameterMenu::gravityModeFor (doc.context ("d1", "feedback")), -1);

    // The number in "pluginParam_2" is matched with paramIndex, not with the position among the
    // children: the node found is the first child, whose index is 2.
    EffectParameterMenu::apply (doc.context ("p1", "pluginParam_2"), ParameterMenuId::GravityAttract, &doc.undo);
    EXPECT_EQ ((int) doc.param[TreeKeys::gravRecvMode], 1);
    EXPECT_FALSE (doc.plugin.hasProperty (TreeKeys::gravRecvMode)) << "not on the effect";

    // A stored bool counts as attract; a missing effect or parameter as off.
    doc.delay.setProperty (TreeKeys::gravRecvMix, true, nullptr);
    EXPECT_EQ (EffectParameterMenu::gravityModeFor (doc.context ("d1", "mix")), 1);
    EXPECT_EQ (EffectParameterMenu::gravityModeFor (doc.context ("p1", "pluginParam_9")), 0);
    EXPECT_EQ (EffectParameterMenu::gravityModeFor (doc.context ("zz", "mix")), 0);
}
} // namespace
