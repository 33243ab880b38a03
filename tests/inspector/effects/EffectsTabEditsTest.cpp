#include "EffectsTabFixture.h"

#include "inspector/ParameterMenu.h"
#include "inspector/effects/BuiltInEffectControls.h"
#include "inspector/effects/EffectParameterMenu.h"

#include <functional>
#include <vector>

// What the user does on the effects tab, step by step: each edit is one undo
// step, and moving an effect moves that effect whatever else the chain holds.
namespace
{
TEST_F (EffectsTab, EachEditIsAnUndoStepOfItsOwn)
{
    auto newChain = juce::ValueTree (TreeKeys::fxChain);
    newChain.appendChild (pluginEffect ("p1", "Level", "Output Gain"), nullptr);
    object.appendChild (newChain, nullptr);
    pump();
    ASSERT_EQ (tab.getNumSlots(), 1);

    // The object as it stood before each edit, and the name of each step.
    std::vector<juce::ValueTree> before;
    juce::StringArray names;
    const auto edit = [&] (std::function<void()> doIt)
    {
        before.push_back (object.createCopy());
        doIt();
        names.add (undoName());
        pump();
    };
    const auto delaySlider = [&] (int i) -> juce::Slider& { return *tab.getSlot (1)->sliders[i]; };
    const auto outputGain = [&]() -> juce::Slider& { return *tab.getSlot (0)->sliders[0]; };
    const auto chooseInMenu = [&] (juce::Slider& slider, int item)
    {
        rightClick (slider);
        ASSERT_FALSE (dialogs.menus.empty());
        dialogs.menus.back().onResult (item);
    };

    edit ([&] { addFromMenu (1); });
    ASSERT_EQ (tab.getNumSlots(), 2);
    edit ([&] { typeInto (delaySlider (0), "500"); });
    edit ([&] { typeInto (delaySlider (1), "0.7"); });
    edit ([&] { drag (outputGain(), { 0.6, 0.8, 0.9 }); });
    edit ([&] { drag (delaySlider (1), { 0.5, 0.2 }); });
    edit ([&] { chooseInMenu (outputGain(), ParameterMenuId::MapAxisY); });
    edit ([&] { chooseInMenu (outputGain(), ParameterMenuId::MapAxisX); });
    edit ([&] { chooseInMenu (outputGain(), ParameterMenuId::UnmapAxis); });
    edit ([&] { chooseInMenu (delaySlider (2), ParameterMenuId::GravityAttract); });
    edit ([&] { chooseInMenu (delaySlider (2), ParameterMenuId::AddLfo); });
    edit ([&] { chooseInMenu (delaySlider (2), ParameterMenuId::RemoveLfo); });

    EXPECT_EQ (names.joinIntoString ("|"), "Add Effect|Adjust Parameter|Adjust Parameter|Adjust Parameter|Adjust Parameter"
                                           "|Map to Axis|Map to Axis|Unmap from Axis|Set Gravity|Add LFO|Remove LFO");
    EXPECT_NEAR ((double) effectAt (1)[TreeKeys::delayTime], 500.0, 1.0e-6);
    EXPECT_NEAR ((double) effectAt (0).getChild (0).getChild (0)[TreeKeys::paramValue], 0.9, 1.0e-6);

    // One Ctrl+Z per edit, last first, each giving back the object as it was.
    for (auto i = before.size(); i-- > 0;)
    {
        SCOPED_TRACE ("undoing " + names[(int) i] + " (edit " + juce::String ((int) i) + ")");
        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (object.isEquivalentTo (before[i]));
    }
}

// A chain may hold an effect of a kind this program does not know and a
// child that is no effect at all (from a hand-edited or newer session).
TEST_F (EffectsTab, MovingAnEffectSwapsItWithItsNeighbouringEffectAndLeavesOtherChildrenInPlace)
{
    juce::ValueTree unknown (TreeKeys::effect);
    unknown.setProperty (TreeKeys::fxSlotUuid, "e7", nullptr);
    unknown.setProperty (TreeKeys::effectType, 7, nullptr);
    auto delay = BuiltInEffectControls::makeEffect (0);
    delay.setProperty (TreeKeys::fxSlotUuid, "delay", nullptr);
    auto distortion = BuiltInEffectControls::makeEffect (3);
    distortion.setProperty (TreeKeys::fxSlotUuid, "distortion", nullptr);
    juce::ValueTree newChain (TreeKeys::fxChain);
    newChain.appendChild (unknown, nullptr);
    newChain.appendChild (delay, nullptr);
    newChain.appendChild (juce::ValueTree ("somethingElse"), nullptr);
    newChain.appendChild (pluginEffect ("bogus", "Bogus", "Level"), nullptr);
    newChain.appendChild (distortion, nullptr);
    object.appendChild (newChain, nullptr);
    pump();
    ASSERT_EQ (tab.getNumSlots(), 4);

    const auto order = [&]
    {
        juce::StringArray names;
        for (const auto& child : chain())
            names.add (child.hasType (TreeKeys::effect) ? child[TreeKeys::fxSlotUuid].toString() : child.getType().toString());
        return names.joinIntoString (" ");
    };
    const auto slotOrder = [&]
    {
        juce::StringArray uuids;
        for (int i = 0; i < tab.getNumSlots(); ++i)
            uuids.add (tab.getSlot (i)->getEffectUuid());
        return uuids.joinIntoString (" ");
    };
    const auto press = [&] (int slotIndex, bool up)
    {
        auto* slot = tab.getSlot (slotIndex);
        tab.buttonClicked (up ? &slot->upButton : &slot->downButton);
        pump();
    };

    press (2, true); // up on "Bogus"
    EXPECT_EQ (order(), "e7 bogus somethingElse delay distortion");
    EXPECT_EQ (slotOrder(), "e7 bogus delay distortion");
    EXPECT_EQ (tab.getSlot (1)->nameLabel.getText(), "Bogus");

    press (1, false); // and down again
    EXPECT_EQ (order(), "e7 delay somethingElse bogus distortion");

    press (2, false); // next to each other
    EXPECT_EQ (order(), "e7 delay somethingElse distortion bogus");

    // Nothing before the first effect or after the last: no change and no step.
    undo.clearUndoHistory();
    press (0, true);
    press (3, false);
    EXPECT_EQ (order(), "e7 delay somethingElse distortion bogus");
    EXPECT_FALSE (undo.canUndo());

    // Each move was one step.
    undo.clearUndoHistory();
    press (0, false);
    press (1, false);
    EXPECT_EQ (order(), "delay distortion somethingElse e7 bogus");
    undo.undo();
    EXPECT_EQ (order(), "delay e7 somethingElse distortion bogus");
    undo.undo();
    EXPECT_EQ (order(), "e7 delay somethingElse distortion bogus");
}
} // namespace
