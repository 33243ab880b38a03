/*
 * Runs ModulationEdits on LFOs, axis bindings, gravity modes and a controller mapping. The first
 * test works through a table of edits on one object, keeps a copy of the tree from before each
 * edit that changes something, then undoes them last first against those copies. The table's order
 * matters, because later rows act on what earlier rows left. The other tests cover a second
 * binding of the same value, an axis past Z, and gravity modes kept as a switch or written out of
 * range.
 */
#include "model/ModulationEdits.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The edits that make a value move by itself, made without a window: each is
// one named undo step, and each undo gives back the object as it was.
namespace
{
struct Edit
{
    const char* what;
    // Returns whether the edit changed anything, which must agree with step: true where a step is
    // named, false where it is nullptr.
    std::function<bool (juce::ValueTree&, juce::UndoManager&)> make;
    const char* step; // nullptr: nothing to do, no step
};

// A default sound object has no controller mapping, so one from the gain to controller 7 is added
// for the clearing edits. It is added without an undo manager, so the history holds only the edits
// under test.
juce::ValueTree soundObject()
{
    auto object = createDefaultSpaceObject ("Beat", (int) ObjectType::WaveLooper);
    juce::ValueTree mapping (TreeKeys::midiCCMapping);
    mapping.setProperty (TreeKeys::midiParam, "gain", nullptr);
    mapping.setProperty (TreeKeys::midiCC, 7, nullptr);
    object.appendChild (mapping, nullptr);
    return object;
}

TEST (ModulationEdits, EachEditIsOneNamedUndoStepAndUndoGivesTheObjectBack)
{
    using M = ModulationEdits;
    // An object's own value goes by its key, an effect's by slot and parameter with a colon
    // between. The object holds no effect "d1", so edits of delayMix must work without finding
    // one.
    const juce::String gain ("gain"), delayMix ("d1:mix");
    // The lambdas hold gain and delayMix by reference, so both must live as long as this table.
    const std::vector<Edit> edits = {
        { "add an LFO on the gain", [&] (auto& o, auto& u) { return M::addLfo (o, gain, &u).isValid(); }, "Add LFO" },
        { "add one on an effect's mix", [&] (auto& o, auto& u) { return M::addLfo (o, delayMix, &u).isValid(); }, "Add LFO" },
        { "remove the gain's", [&] (auto& o, auto& u) { return M::removeLfo (o, gain, &u); }, "Remove LFO" },
        { "remove it again", [&] (auto& o, auto& u) { return M::removeLfo (o, gain, &u); }, nullptr },
        { "bind the gain to Y", [&] (auto& o, auto& u) { return M::setAxis (o, gain, 1, &u); }, "Map to Axis" },
        { "bind it to X instead", [&] (auto& o, auto& u) { return M::setAxis (o, gain, 0, &u); }, "Map to Axis" },
        { "bind the mix to Z", [&] (auto& o, auto& u) { return M::setAxis (o, delayMix, 2, &u); }, "Map to Axis" },
        { "unbind the gain", [&] (auto& o, auto& u) { return M::setAxis (o, gain, -1, &u); }, "Unmap from Axis" },
        { "unbind it again", [&] (auto& o, auto& u) { return M::setAxis (o, gain, -1, &u); }, nullptr },
        { "unbind the mix as a destination",
          [&] (auto& o, auto& u) { return M::removeAxisBinding (o, M::findAxisBinding (o, delayMix), &u); }, "Unmap from Axis" },
        { "attract the gain", [&] (auto& o, auto& u) { return M::setGravityMode (o, TreeKeys::gravRecvGain, 1, &u); },
          "Set Gravity" },
        { "repel it", [&] (auto& o, auto& u) { return M::setGravityMode (o, TreeKeys::gravRecvGain, -1, &u); }, "Set Gravity" },
        { "clear the gain's controller", [&] (auto& o, auto& u) { return M::clearMidiMapping (o, gain, &u); }, "Clear MIDI CC" },
        { "clear it again", [&] (auto& o, auto& u) { return M::clearMidiMapping (o, gain, &u); }, nullptr },
    };

    juce::UndoManager undo;
    auto object = soundObject();
    std::vector<juce::ValueTree> before;
    std::vector<const Edit*> made;
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        const auto copy = object.createCopy();
        // Opens a step under another name first. An edit that recorded into it without naming its
        // own step would show up as "Earlier" below.
        undo.beginNewTransaction ("Earlier");
        EXPECT_EQ (edit.make (object, undo), edit.step != nullptr);
        if (edit.step == nullptr)
        {
            EXPECT_TRUE (object.isEquivalentTo (copy));
            // An edit with nothing to do must not record even an action without effect, or the
            // user would get an undo that seems to do nothing.
            EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0);
            continue;
        }
        EXPECT_EQ (undo.getUndoDescription(), edit.step);
        // Copy and edit are stored together, so before[i] belongs to made[i]. Edits without a step
        // are left out, as there is nothing to undo for them.
        before.push_back (copy);
        made.push_back (&edit);
    }

    // What the edits leave: the effect's LFO, the gain repelled, no binding,
    // no controller.
    EXPECT_TRUE (ModulationEdits::findLfo (object, delayMix).isValid());
    EXPECT_FALSE (ModulationEdits::findLfo (object, gain).isValid());
    EXPECT_EQ (ModulationEdits::gravityModeOf (object, TreeKeys::gravRecvGain), -1);
    // Here -1 means no axis, and in the next check no controller, while the gravity mode of -1
    // above is a real mode, repel.
    EXPECT_EQ (ModulationEdits::boundAxisOf (object, gain), -1);
    EXPECT_EQ (ModulationEdits::mappedControllerOf (object, gain), -1);

    // The index is unsigned, so it is tested before it is lowered: the 11 edits that made a step
    // are undone with i from 10 down to 0.
    for (auto i = before.size(); i-- > 0;)
    {
        SCOPED_TRACE (juce::String ("undoing: ") + made[i]->what);
        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (object.isEquivalentTo (before[i]));
    }
}

TEST (ModulationEdits, BindingAgainReplacesTheBindingAndAxesOutsideXYZUnbind)
{
    juce::UndoManager undo;
    auto object = soundObject();
    ASSERT_TRUE (ModulationEdits::setAxis (object, "gain", 2, &undo));
    ASSERT_TRUE (ModulationEdits::setAxis (object, "gain", 1, &undo));
    EXPECT_EQ (ModulationEdits::boundAxisOf (object, "gain"), 1);

    // The default object already carries six bindings of other parameters, so only those of the
    // gain are counted.
    int bindings = 0;
    for (const auto& child : object)
        bindings += child.hasType (TreeKeys::axisBinding) && child[TreeKeys::bindParam] == juce::var ("gain") ? 1 : 0;
    EXPECT_EQ (bindings, 1) << "a value follows one axis";

    // Axis 3 is past Z and acts as -1 does. The call still returns true, because there was a
    // binding to take away.
    EXPECT_TRUE (ModulationEdits::setAxis (object, "gain", 3, &undo));
    EXPECT_EQ (ModulationEdits::boundAxisOf (object, "gain"), -1);
    EXPECT_EQ (undo.getUndoDescription(), "Unmap from Axis");
}

TEST (ModulationEdits, GravityModesReadAsStoredAndWriteWithinRepelToAttract)
{
    juce::ValueTree node (TreeKeys::effect);
    struct Case
    {
        juce::var stored;
        int mode;
    };
    // An older file keeps the mode as a switch.
    for (const auto& c : { Case{ {}, 0 }, Case{ true, 1 }, Case{ false, 0 }, Case{ -1, -1 }, Case{ 1, 1 } })
    {
        // A void case stands for a node without the property, which must read as mode 0.
        if (c.stored.isVoid())
            node.removeProperty (TreeKeys::gravRecvMix, nullptr);
        else
            node.setProperty (TreeKeys::gravRecvMix, c.stored, nullptr);
        EXPECT_EQ (ModulationEdits::gravityModeOf (node, TreeKeys::gravRecvMix), c.mode) << c.stored.toString();
    }

    // Modes run from -1 to 1, so 5 is stored as 1.
    EXPECT_TRUE (ModulationEdits::setGravityMode (node, TreeKeys::gravRecvMix, 5, nullptr));
    EXPECT_EQ ((int) node[TreeKeys::gravRecvMix], 1);
    EXPECT_FALSE (ModulationEdits::setGravityMode (node, {}, 1, nullptr)) << "a value that cannot receive gravity";
    EXPECT_FALSE (ModulationEdits::setGravityMode ({}, TreeKeys::gravRecvMix, 1, nullptr));
}
} // namespace
