/*
 * Drives the effects tab as a user would, with scripted dialogs in place of real menus and
 * windows, and checks both the value tree and the slots built from it. An edit reaches the tree at
 * once, whereas the slots usually catch up on the message loop, so the tests call pump between
 * changing the tree and looking at the slots. After a rebuild, slots have to be fetched again with
 * getSlot, since earlier pointers may refer to deleted components. Undo steps are checked by name
 * and by what a single undo takes back.
 */
#include "EffectsTabFixture.h"

#include "inspector/effects/PluginBrowserDialog.h"
#include "inspector/effects/PluginParamSelector.h"
#include "model/BuiltInEffectTable.h"
#include "model/ModelTypes.h"

namespace
{
TEST_F (EffectsTab, AddingADelayCreatesTheChainWithItInOneUndoStep)
{
    EXPECT_FALSE (chain().isValid());
    // Menu ids follow the effect rows from 1, because 0 stands for a dismissed menu; 1 is the
    // delay.
    addFromMenu (1);

    ASSERT_FALSE (dialogs.menus.empty());
    EXPECT_EQ (ScriptedEffectsDialogs::itemTexts (dialogs.menus.front().menu).joinIntoString ("|"),
               "Delay|Reverb|Chorus|Distortion|-|VST/AU Plugin...");

    ASSERT_EQ (chain().getNumChildren(), 1);
    const auto effect = effectAt (0);
    EXPECT_TRUE (effect.hasType (TreeKeys::effect));
    // The stored var type is checked before the value, because a cast to int would also accept a
    // string or a double holding the same number.
    EXPECT_TRUE (effect[TreeKeys::effectType].isInt());
    EXPECT_EQ ((int) effect[TreeKeys::effectType], 0);
    EXPECT_TRUE (effect[TreeKeys::enabled].isBool());
    EXPECT_TRUE ((bool) effect[TreeKeys::enabled]);
    // The length of a juce::Uuid written as hex digits without dashes.
    EXPECT_EQ (effect[TreeKeys::fxSlotUuid].toString().length(), 32);
    // Stored as the engine's single-precision values widened to double.
    EXPECT_TRUE (effect[TreeKeys::feedback].isDouble());
    // 300 is exact in single precision, but 0.4 and 0.3 are not, so their widened values differ
    // from the double literals 0.4 and 0.3. The exact comparison would fail if the defaults were
    // written as plain doubles.
    EXPECT_EQ ((double) effect[TreeKeys::delayTime], 300.0);
    EXPECT_EQ ((double) effect[TreeKeys::feedback], 0.4000000059604645);
    EXPECT_EQ ((double) effect[TreeKeys::mix], 0.30000001192092896);
    EXPECT_EQ (undoName(), "Add Effect");

    EXPECT_EQ (tab.getNumSlots(), 0) << "the slots are rebuilt on the message loop";
    pump();
    ASSERT_EQ (tab.getNumSlots(), 1);
    EXPECT_EQ (tab.getSlot (0)->nameLabel.getText(), "Delay");

    undo.undo();
    EXPECT_FALSE (chain().isValid()) << "one undo removes the chain and the effect";
    pump();
    EXPECT_EQ (tab.getNumSlots(), 0);
}

// The Add menu offers every built-in effect row, and each item adds that
// effect as its row describes it: its type, its defaults, its slot name.
TEST_F (EffectsTab, TheAddMenuOffersEveryBuiltInEffectAndAddsItWithItsDefaults)
{
    for (int i = 0; i < BuiltInEffectTable::numRows(); ++i)
    {
        const auto& row = BuiltInEffectTable::row (i);
        SCOPED_TRACE (row.name);
        addFromMenu (i + 1);

        const auto items = ScriptedEffectsDialogs::itemTexts (dialogs.menus.back().menu);
        // Stops here if the item is missing, since a juce::StringArray read past its end gives an
        // empty string and not an error.
        ASSERT_GT (items.size(), i);
        EXPECT_EQ (items[i], row.name);

        ASSERT_EQ (chain().getNumChildren(), i + 1);
        const auto effect = effectAt (i);
        EXPECT_EQ ((int) effect[TreeKeys::effectType], (int) row.type);

        // The row is walked parameter by parameter, so a parameter added to the table is covered
        // without a change here. Both sides are widened from float, which makes an exact
        // comparison right.
        for (const auto& p : row)
            EXPECT_EQ ((double) effect[*p.key], (double) p.defaultValue) << p.key->toString();
    }

    const auto items = ScriptedEffectsDialogs::itemTexts (dialogs.menus.back().menu);
    EXPECT_EQ (items.size(), BuiltInEffectTable::numRows() + 2) << "the rows, a separator and the plug-in item";
    EXPECT_EQ (items[BuiltInEffectTable::numRows()], "-");

    // One pump serves all the additions: the slots are built from the chain as it stands by then.
    pump();
    ASSERT_EQ (tab.getNumSlots(), BuiltInEffectTable::numRows());
    for (int i = 0; i < BuiltInEffectTable::numRows(); ++i)
        EXPECT_EQ (tab.getSlot (i)->nameLabel.getText(), BuiltInEffectTable::row (i).name);
}

TEST_F (EffectsTab, AfterUndoingTheChainsCreationTheNextEffectIsNotLost)
{
    addFromMenu (2);
    pump();
    // This takes the chain node itself out of the object, not just the effect in it. A tab that
    // held on to the detached node would put the next effect where the object no longer sees it.
    undo.undo();
    pump();

    // A new chain is made for the next effect, and the tab shows it.
    addFromMenu (3);
    ASSERT_TRUE (chain().isValid());
    // Compares the nodes, and does so before the pump: the tab must already refer to the new chain
    // when the effect has been added, even though its slots come later.
    EXPECT_EQ (tab.getChainTree(), chain());
    pump();
    ASSERT_EQ (tab.getNumSlots(), 1);
    EXPECT_EQ (tab.getSlot (0)->nameLabel.getText(), "Chorus");

    // Undo and redo of that step: the tab follows the chain back.
    undo.undo();
    pump();
    EXPECT_EQ (tab.getNumSlots(), 0);
    undo.redo();
    pump();
    EXPECT_EQ (tab.getChainTree(), chain());
    ASSERT_EQ (tab.getNumSlots(), 1);
    // Moving the slider shows that the rebuilt slot is wired to the chain the redo put back; a
    // slider left on a detached effect would move without changing effectAt (0).
    tab.getSlot (0)->sliders[0]->setValue (7.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ ((float) effectAt (0)[TreeKeys::chorusRate], 7.5f);
}

TEST_F (EffectsTab, DismissingTheAddMenuAddsNothing)
{
    addFromMenu (0);
    // The chain is made together with its first effect, so a dismissed menu must not leave an
    // empty chain behind.
    EXPECT_FALSE (chain().isValid());
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (EffectsTab, BuiltInSlotsShowTheirParametersWithDefaultsForMissingProperties)
{
    // What one slot should show. The lists run in parallel: entry p of labels, ids, values and
    // ranges describes slider p. The last case has a type that no built-in effect uses, so it gets
    // the name "Unknown" and no sliders.
    struct Case
    {
        int type;
        juce::String name;
        juce::StringArray labels;
        juce::StringArray ids;
        std::vector<double> values;
        std::vector<std::pair<double, double>> ranges;
    };
    const Case cases[] = {
        { 0,
          "Delay",
          { "Delay Time:", "Feedback:", "Mix:" },
          { "delayTime", "feedback", "mix" },
          { 300, 0.4, 0.3 },
          { { 1, 2000 }, { 0, 0.95 }, { 0, 1 } } },
        { 1,
          "Reverb",
          { "Room Size:", "Damping:", "Mix:" },
          { "roomSize", "damping", "mix" },
          { 0.6, 0.5, 0.3 },
          { { 0, 1 }, { 0, 1 }, { 0, 1 } } },
        { 2,
          "Chorus",
          { "Rate:", "Depth:", "Mix:" },
          { "chorusRate", "chorusDepth", "mix" },
          { 1, 0.25, 0.5 },
          { { 0.1, 20 }, { 0, 1 }, { 0, 1 } } },
        { 3, "Distortion", { "Drive:", "Mix:" }, { "drive", "mix" }, { 0.5, 0.5 }, { { 0, 1 }, { 0, 1 } } },
        { 7, "Unknown", {}, {}, {}, {} },
    };

    juce::ValueTree newChain (TreeKeys::fxChain);
    for (const auto& c : cases)
    {
        // Bare effects: every parameter property is missing.
        juce::ValueTree effect (TreeKeys::effect);
        effect.setProperty (TreeKeys::fxSlotUuid, "slot-" + juce::String (c.type), nullptr);
        effect.setProperty (TreeKeys::effectType, c.type, nullptr);
        newChain.appendChild (effect, nullptr);
    }
    // The chain is filled before it is attached, so the tab meets it complete, as it would in a
    // loaded document. No undo manager is involved, which leaves the slider edit further down as
    // the first undoable change.
    object.appendChild (newChain, nullptr);
    pump();

    ASSERT_EQ (tab.getNumSlots(), (int) std::size (cases));
    for (int i = 0; i < tab.getNumSlots(); ++i)
    {
        const auto& c = cases[i];
        const auto* slot = tab.getSlot (i);
        SCOPED_TRACE (c.name);
        EXPECT_EQ (slot->nameLabel.getText(), c.name);
        EXPECT_TRUE (slot->enableToggle.getToggleState()) << "a missing `enabled` shows as on";
        ASSERT_EQ (slot->sliders.size(), c.labels.size());
        for (int p = 0; p < c.labels.size(); ++p)
        {
            EXPECT_EQ (slot->sliderLabels[p]->getText(), c.labels[p]);
            EXPECT_EQ (slot->sliders[p]->getProperties()["paramId"].toString(), c.ids[p]);
            // The tolerance covers the defaults being single-precision: 0.4f differs from 0.4 by
            // about 6e-9.
            EXPECT_NEAR (slot->sliders[p]->getValue(), c.values[(size_t) p], 1.0e-6);
            EXPECT_NEAR (slot->sliders[p]->getMinimum(), c.ranges[(size_t) p].first, 1.0e-6);
            EXPECT_NEAR (slot->sliders[p]->getMaximum(), c.ranges[(size_t) p].second, 1.0e-6);
        }
        // 40 pixels for the header and 30 for each slider: 130 for the delay, 100 for the
        // distortion and 40 for the unknown effect.
        EXPECT_EQ (slot->getHeight(), 40 + 30 * c.labels.size());
    }
    // Values with a unit read at a glance; the others keep three decimals.
    struct Shown
    {
        int slot, slider;
        const char* text;
    };
    for (const auto& s : { Shown{ 0, 0, "300 ms" }, Shown{ 2, 0, "1.0 Hz" }, Shown{ 0, 1, "0.400" }, Shown{ 3, 0, "0.500" } })
        EXPECT_EQ (
            tab.getSlot (s.slot)->sliders[s.slider]->getTextFromValue (tab.getSlot (s.slot)->sliders[s.slider]->getValue()),
            s.text);
    // The display shows whole milliseconds, but the text is parsed in full, unit and all. Setting
    // the value without a notification keeps this check out of the tree, and the 300 is put back
    // below in the same way.
    tab.getSlot (0)->sliders[0]->setValue (tab.getSlot (0)->sliders[0]->getValueFromText ("1250.5 ms"),
                                           juce::dontSendNotification);
    EXPECT_NEAR (tab.getSlot (0)->sliders[0]->getValue(), 1250.5, 1.0e-6) << "a typed time keeps its fraction";
    tab.getSlot (0)->sliders[0]->setValue (300.0, juce::dontSendNotification);

    // A missing property is written as soon as its slider moves.
    EXPECT_FALSE (newChain.getChild (0).hasProperty (TreeKeys::feedback));
    tab.getSlot (0)->sliders[1]->setValue (0.7, juce::sendNotificationSync);
    // The slider's 0.7 passes through a float on its way to the tree, so it is compared with 0.7f
    // widened and not with 0.7.
    EXPECT_EQ ((double) newChain.getChild (0)[TreeKeys::feedback], (double) 0.7f);
    undo.undo();
    pump();
    EXPECT_NEAR (tab.getSlot (0)->sliders[1]->getValue(), 0.4, 1.0e-6) << "undoing the first edit shows the default again";
}

TEST_F (EffectsTab, SlotButtonsEditTheChainUnderModifyFxAndRebuildAfterTheClick)
{
    addFromMenu (1);
    addFromMenu (2);
    addFromMenu (4);
    pump();
    ASSERT_EQ (tab.getNumSlots(), 3);
    // Slots change places below, so the delay is followed by its id and not by its index.
    const auto delayUuid = effectAt (0)[TreeKeys::fxSlotUuid].toString();

    // Down on the first slot: the tree moves now, the slots only after the message loop.
    tab.buttonClicked (&tab.getSlot (0)->downButton);
    EXPECT_EQ (effectAt (1)[TreeKeys::fxSlotUuid].toString(), delayUuid);
    EXPECT_EQ (undoName(), "Modify FX");
    EXPECT_EQ (tab.getSlot (0)->getEffectUuid(), delayUuid);
    pump();
    EXPECT_EQ (tab.getSlot (1)->getEffectUuid(), delayUuid);

    // After the pump the delay is in the second slot, so its up button is the one that brings it
    // back to the front.
    tab.buttonClicked (&tab.getSlot (1)->upButton);
    EXPECT_EQ (effectAt (0)[TreeKeys::fxSlotUuid].toString(), delayUuid);
    pump();

    // Up on the first and down on the last change nothing.
    const auto before = chain().toXmlString();
    tab.buttonClicked (&tab.getSlot (0)->upButton);
    tab.buttonClicked (&tab.getSlot (2)->downButton);
    EXPECT_EQ (chain().toXmlString(), before);

    // ...but "Modify FX" is open: a value set without a drag (as assistive
    // technology sets it) joins that step.
    tab.getSlot (2)->sliders[0]->setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (undoName(), "Modify FX");

    // Switching off and then dragging a slider: two steps, undone one at a time.
    tab.getSlot (1)->enableToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) effectAt (1)[TreeKeys::enabled]);
    // Two positions in one drag must count as a single step: the undo below returns to 0.6, the
    // value before the drag, and not to 0.8.
    drag (*tab.getSlot (1)->sliders[0], { 0.8, 0.85 });
    EXPECT_EQ (undoName(), "Adjust Parameter");
    undo.undo();
    EXPECT_EQ ((double) effectAt (1)[TreeKeys::roomSize], (double) 0.6f);
    // The first undo stops at the drag. Had the toggle shared that step, the effect would be
    // enabled again here.
    EXPECT_FALSE ((bool) effectAt (1)[TreeKeys::enabled]);
    undo.undo();
    EXPECT_TRUE ((bool) effectAt (1)[TreeKeys::enabled]);
    pump();
    EXPECT_TRUE (tab.getSlot (1)->enableToggle.getToggleState()) << "the toggle follows the undo";
    EXPECT_NEAR (tab.getSlot (1)->sliders[0]->getValue(), 0.6, 1.0e-6);

    // Delete.
    tab.buttonClicked (&tab.getSlot (0)->deleteButton);
    EXPECT_EQ (chain().getNumChildren(), 2);
    // The tree has two effects left while the tab still has three slots, until the message loop
    // runs.
    EXPECT_EQ (tab.getNumSlots(), 3);
    pump();
    EXPECT_EQ (tab.getNumSlots(), 2);
    EXPECT_EQ (tab.getSlot (0)->nameLabel.getText(), "Reverb");
    undo.undo();
    pump();
    EXPECT_EQ (tab.getSlot (0)->getEffectUuid(), delayUuid);
}

// A parameter bound to an axis follows the object's position: its slider is
// greyed, labelled with the axis and moved by the poll; unbinding gives it back.
TEST_F (EffectsTab, AxisBoundSlidersFollowThePositionAndAreGivenBackWhenUnbound)
{
    // Besides giving the test a delay, this creates the chain that the plug-in is appended to
    // further down.
    addFromMenu (1);
    // A plug-in's parameter stored at the top of its range.
    juce::ValueTree plugin (TreeKeys::effect);
    plugin.setProperty (TreeKeys::fxSlotUuid, "p1", nullptr);
    plugin.setProperty (TreeKeys::effectType, 100, nullptr);
    plugin.setProperty (TreeKeys::pluginName, "Gone", nullptr);
    juce::ValueTree param (TreeKeys::exposedParam);
    param.setProperty (TreeKeys::paramIndex, 2, nullptr);
    param.setProperty (TreeKeys::paramName, "Level", nullptr);
    param.setProperty (TreeKeys::paramMin, 0.0, nullptr);
    param.setProperty (TreeKeys::paramMax, 1.0, nullptr);
    param.setProperty (TreeKeys::paramDefault, 0.25, nullptr);
    // The stored 1.0 differs from the default 0.25 and from the X position 0.25, so the last check
    // of the test can tell the stored value from either of them.
    param.setProperty (TreeKeys::paramValue, 1.0, nullptr);
    juce::ValueTree params (TreeKeys::exposedParams);
    params.appendChild (param, nullptr);
    plugin.appendChild (params, nullptr);
    chain().appendChild (plugin, nullptr);
    pump();
    ASSERT_EQ (tab.getNumSlots(), 2);
    const auto slotUuid = tab.getSlot (0)->getEffectUuid();

    // Ties a "slot:parameter" key to an axis, 0 for X and 1 for Y. The binding is a child of the
    // object, not of the effect, and is added through the undo manager so that a later undo can
    // take it away.
    const auto bind = [&] (const juce::String& key, int axis)
    {
        juce::ValueTree binding (TreeKeys::axisBinding);
        binding.setProperty (TreeKeys::bindParam, key, nullptr);
        binding.setProperty (TreeKeys::bindAxis, axis, nullptr);
        object.appendChild (binding, &undo);
    };
    // Separates the bindings from the "Add Effect" step. Without it, the single undo below could
    // remove the delay along with them.
    undo.beginNewTransaction();
    bind (slotUuid + ":" + TreeKeys::mix.toString(), 0);
    bind (slotUuid + ":" + TreeKeys::delayTime.toString(), 1);
    bind ("p1:pluginParam_2", 0);
    // The positions are set outside the undo manager, so they stay put when the bindings are
    // undone. The sliders then have to return to their stored values while the object has not
    // moved.
    object.setProperty (TreeKeys::posX, 0.25, nullptr);
    object.setProperty (TreeKeys::posY, 0.5, nullptr);
    pump();
    // Called by hand, so that the sliders take up the positions at this point and the test need
    // not wait for a timer.
    tab.pollModulation();

    auto* slot = tab.getSlot (0);
    auto* pluginSlot = tab.getSlot (1);
    EXPECT_EQ (slot->sliderLabels[2]->getText(), "Mix [X]:");
    EXPECT_EQ (slot->sliderLabels[0]->getText(), "Delay Time [Y]:");
    EXPECT_EQ (slot->sliderLabels[1]->getText(), "Feedback:");
    EXPECT_EQ (pluginSlot->sliderLabels[0]->getText(), "Level [X]:");
    EXPECT_FALSE (slot->sliders[2]->isEnabled());
    EXPECT_TRUE (slot->sliders[1]->isEnabled());
    EXPECT_NEAR (slot->sliders[2]->getValue(), 0.25, 1.0e-6);
    // The position is scaled to the parameter's own range: the delay time runs from 1 to 2000, so
    // 0.5 gives 1000.5. Mix runs from 0 to 1 and takes the position 0.25 unchanged.
    EXPECT_NEAR (slot->sliders[0]->getValue(), 1.0 + 1999.0 * 0.5, 1.0e-3);
    EXPECT_NEAR (pluginSlot->sliders[0]->getValue(), 0.25, 1.0e-6);
    EXPECT_NEAR ((double) effectAt (0)[TreeKeys::mix], 0.3, 1.0e-6) << "following the axis writes nothing";

    undo.undo(); // the three bindings, added in one step
    pump();
    ASSERT_EQ (tab.getNumSlots(), 2);
    // Fetched again, because the slots may have been rebuilt during the pump.
    slot = tab.getSlot (0);
    pluginSlot = tab.getSlot (1);
    EXPECT_EQ (slot->sliderLabels[2]->getText(), "Mix:");
    EXPECT_EQ (slot->sliderLabels[0]->getText(), "Delay Time:");
    EXPECT_EQ (pluginSlot->sliderLabels[0]->getText(), "Level:");
    EXPECT_TRUE (slot->sliders[2]->isEnabled());
    EXPECT_TRUE (pluginSlot->sliders[0]->isEnabled());
    // Let go of their axes, the sliders show what is stored, not where the axis left them.
    EXPECT_NEAR (slot->sliders[2]->getValue(), 0.3, 1.0e-6);
    EXPECT_NEAR (slot->sliders[0]->getValue(), (double) effectAt (0)[TreeKeys::delayTime], 1.0e-3);
    EXPECT_EQ (pluginSlot->sliders[0]->getValue(), 1.0);
}

TEST_F (EffectsTab, OtherChainChildrenGetNoSlotAndTheLayoutGrowsWithTheSliders)
{
    addFromMenu (4);
    // A child of another type between the two effects: it gets no slot, no gap in the layout and
    // no place in the slot numbering.
    chain().appendChild (juce::ValueTree ("somethingElse"), nullptr);
    addFromMenu (1);
    pump();
    ASSERT_EQ (tab.getNumSlots(), 2);
    EXPECT_EQ (tab.getSlot (0)->getBounds(), juce::Rectangle<int> (0, 0, 300, 40 + 2 * 30));
    // The distortion's slot is 40 + 2 * 30 = 100 high and a gap of 4 follows, so the next starts
    // at 104. The delay's slot is 130 high, and 104 + 130 + 4 puts the button at 238. The button
    // is 28 high with 8 pixels below it, which makes the content 274 high.
    EXPECT_EQ (tab.getSlot (1)->getY(), 104);
    EXPECT_EQ (tab.getAddEffectButton().getBounds(), juce::Rectangle<int> (0, 104 + 130 + 4, 300, 28));
    EXPECT_EQ (tab.getHeight(), 238 + 36);
}

TEST_F (EffectsTab, APluginIsChosenItsParametersPickedAndAddedInOneStep)
{
    // The plug-in item follows the four built-in effects and has id 5; the separator between them
    // takes no id. Choosing it opens the browser, and confirming there opens the parameter
    // selector as a second dialog.
    addFromMenu (5);
    ASSERT_EQ (dialogs.dialogs.size(), 1u);
    EXPECT_EQ (dialogs.dialogs.back().title, "Select Plugin");
    auto* browser = dialogs.lastDialog<PluginBrowserDialog>();
    ASSERT_NE (browser, nullptr);
    ASSERT_EQ (browser->getFilteredPlugins().size(), 1);
    browser->getListBox().selectRow (0);
    browser->confirmSelection();

    ASSERT_EQ (dialogs.dialogs.size(), 2u);
    EXPECT_EQ (dialogs.dialogs.back().title, "Select Parameters");
    auto* selector = dialogs.lastDialog<PluginParamSelector>();
    ASSERT_NE (selector, nullptr);
    ASSERT_GE (selector->getRows().size(), 1);
    EXPECT_FALSE (chain().isValid()) << "nothing is added before the parameters are confirmed";
    selector->toggleRow (0);
    selector->confirm();

    ASSERT_EQ (chain().getNumChildren(), 1);
    const auto effect = effectAt (0);
    EXPECT_EQ ((int) effect[TreeKeys::effectType], 100);
    EXPECT_EQ (effect[TreeKeys::pluginName].toString(), "Fake Gain");
    EXPECT_EQ (effect[TreeKeys::pluginId].toString(), FakePluginFormat::description().createIdentifierString());
    const auto param = effect.getChildWithName (TreeKeys::exposedParams).getChild (0);
    EXPECT_EQ ((int) param[TreeKeys::paramIndex], 0);
    // The selector is still read after confirm, so the scripted dialogs have to keep a confirmed
    // dialog alive.
    EXPECT_EQ (param[TreeKeys::paramName].toString(), selector->getRows()[0].name);
    EXPECT_EQ ((double) param[TreeKeys::paramValue], (double) param[TreeKeys::paramDefault]);
    EXPECT_EQ (undoName(), "Add Plugin Effect");
    EXPECT_TRUE (settings.containsKey ("pluginList")) << "the known list is stored with the new effect";

    pump();
    ASSERT_EQ (tab.getNumSlots(), 1);
    auto* slot = tab.getSlot (0);
    EXPECT_EQ (slot->nameLabel.getText(), "Fake Gain");
    EXPECT_EQ (slot->notFoundLabel, nullptr);
    ASSERT_EQ (slot->sliders.size(), 1);
    EXPECT_TRUE (slot->openEditorButton->isEnabled());
    EXPECT_EQ (slot->openEditorButton->getTooltip(), "Open Plugin GUI");
    EXPECT_EQ (slot->editParamsButton->getTooltip(), "Edit Exposed Parameters");
    // Header, one slider, and a further 28 pixels for the row with the plug-in's buttons.
    EXPECT_EQ (slot->getHeight(), 40 + 30 + 28);

    // Its slider writes the exposed value.
    slot->sliders[0]->setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ ((float) param[TreeKeys::paramValue], 0.25f);

    // One undo removes the chain although the slider has moved since: the value was set without a
    // drag, so it joined the step that added the plug-in.
    undo.undo();
    EXPECT_FALSE (chain().isValid());
}

TEST_F (EffectsTab, APluginThatCannotLoadGivesALoadErrorAndChangesNothing)
{
    juce::PluginDescription missing = FakePluginFormat::description();
    // The description is otherwise that of the working fake plug-in, so the unknown format is what
    // makes loading fail.
    missing.pluginFormatName = "NoSuchFormat";
    missing.name = "Ghost Verb";

    juce::PluginDescription blacklisted;
    blacklisted.fileOrIdentifier = "/plugins/Crashy.vst3";
    blacklisted.name = "Crashy";
    blacklisted.pluginFormatName = "VST3";
    pluginManager.getKnownPluginList().addToBlacklist (blacklisted.fileOrIdentifier);

    for (const auto& d : { missing, blacklisted })
    {
        SCOPED_TRACE (d.name);
        // Cleared on each pass, so that the count of one below belongs to this plug-in alone.
        dialogs.warnings.clear();
        const auto before = object.toXmlString();
        tab.onPluginChosen (&d);
        ASSERT_EQ (dialogs.warnings.size(), 1u);
        EXPECT_EQ (dialogs.warnings[0].first, "Plugin Load Error");
        EXPECT_TRUE (dialogs.warnings[0].second.contains (d.name));
        EXPECT_TRUE (dialogs.dialogs.empty()) << "no parameter selector";
        EXPECT_EQ (object.toXmlString(), before);
        EXPECT_FALSE (undo.canUndo());
    }

    // The browser lists the blacklisted file, and choosing it ends in the same error.
    tab.showPluginBrowser();
    auto* browser = dialogs.lastDialog<PluginBrowserDialog>();
    ASSERT_NE (browser, nullptr);
    ASSERT_EQ (browser->getBlacklistedFiles(), juce::StringArray ("/plugins/Crashy.vst3"));
    // Blacklisted files are listed after the plug-ins, so the first of them is on the row whose
    // index equals the number of plug-ins.
    EXPECT_EQ (browser->getRowDetails (browser->getFilteredPlugins().size()), "blacklisted");
    browser->getListBox().selectRow (browser->getFilteredPlugins().size());
    dialogs.warnings.clear();
    browser->confirmSelection();
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_TRUE (dialogs.warnings[0].second.contains ("Crashy"));
    EXPECT_FALSE (chain().isValid());
}

// A file on the blacklist of the stored list, with the reason its scan gave:
// the browser shows the reason on its row, and choosing it says it again.
TEST_F (EffectsTab, ABlacklistedFileShowsWhyItFailed)
{
    const juce::String file = "/plugins/Broken.vst3";
    const juce::String reason = "its library cannot be loaded: invalid ELF header";
    // The element names and the "id" attribute are those in which juce::KnownPluginList stores its
    // blacklist; "reason" is an addition to that form.
    juce::XmlElement list ("KNOWNPLUGINS");
    auto* entry = list.createNewChildElement ("BLACKLISTED");
    entry->setAttribute ("id", file);
    entry->setAttribute ("reason", reason);
    settings.setValue ("pluginList", &list);
    pluginManager.loadSettings (&settings);
    // Checked first, since the browser's row and the warning can give the reason only if loading
    // the settings has kept it.
    ASSERT_EQ (pluginManager.getFailureReason (file), reason);

    tab.showPluginBrowser();
    auto* browser = dialogs.lastDialog<PluginBrowserDialog>();
    ASSERT_NE (browser, nullptr);
    ASSERT_EQ (browser->getBlacklistedFiles(), juce::StringArray (file));
    const int row = browser->getFilteredPlugins().size();
    EXPECT_EQ (browser->getRowDetails (row), "blacklisted: " + reason);
    EXPECT_EQ (browser->getTooltipForRow (row), "blacklisted: " + reason);

    browser->getListBox().selectRow (row);
    browser->confirmSelection();
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    // The plug-in never loaded, so it has no description to take a name from; the message uses the
    // file name without folder and extension.
    EXPECT_EQ (dialogs.warnings[0].second, "Broken: It failed the plug-in scan (" + reason + ") and is blacklisted.");
    EXPECT_FALSE (chain().isValid());
}

TEST_F (EffectsTab, APluginMissingFromTheKnownListIsMarkedAndItsSlidersStillWrite)
{
    juce::ValueTree effect (TreeKeys::effect);
    effect.setProperty (TreeKeys::fxSlotUuid, "p1", nullptr);
    effect.setProperty (TreeKeys::effectType, 100, nullptr);
    effect.setProperty (TreeKeys::pluginId, "VST3-Gone-1234-5678", nullptr);
    effect.setProperty (TreeKeys::pluginName, "Gone", nullptr);
    juce::ValueTree params (TreeKeys::exposedParams);
    juce::ValueTree param (TreeKeys::exposedParam);
    param.setProperty (TreeKeys::paramIndex, 3, nullptr);
    param.setProperty (TreeKeys::paramName, "Cutoff", nullptr);
    param.setProperty (TreeKeys::paramMin, 20.0, nullptr);
    param.setProperty (TreeKeys::paramMax, 2000.0, nullptr);
    param.setProperty (TreeKeys::paramDefault, 100.0, nullptr);
    params.appendChild (param, nullptr);
    effect.appendChild (params, nullptr);
    juce::ValueTree newChain (TreeKeys::fxChain);
    newChain.appendChild (effect, nullptr);
    object.appendChild (newChain, nullptr);
    pump();

    ASSERT_EQ (tab.getNumSlots(), 1);
    auto* slot = tab.getSlot (0);
    ASSERT_NE (slot->notFoundLabel, nullptr);
    // The name comes from the effect's stored pluginName, so the missing plug-in can still be
    // named. Its sliders are likewise built from the stored name, range and default, without an
    // instance of the plug-in.
    EXPECT_EQ (slot->notFoundLabel->getText(), "Plugin not found: Gone");
    EXPECT_FALSE (slot->openEditorButton->isEnabled());
    EXPECT_FALSE (slot->editParamsButton->isEnabled());
    // Header, the "not found" line, one slider and the row of buttons: 40 + 30 + 30 + 28 = 128.
    EXPECT_EQ (slot->getHeight(), 40 + 30 + 30 + 28);
    ASSERT_EQ (slot->sliders.size(), 1);
    EXPECT_EQ (slot->sliders[0]->getValue(), 100.0) << "no paramValue shows the default";
    // The id carries the stored paramIndex 3, although the parameter is the first and only child.
    EXPECT_EQ (slot->sliders[0]->getProperties()["paramId"].toString(), "pluginParam_3");

    slot->sliders[0]->setValue (500.0, juce::sendNotificationSync);
    EXPECT_EQ ((double) param[TreeKeys::paramValue], 500.0);

    // A change from elsewhere (an undo) reaches the slider after the message loop.
    undo.undo();
    // The slot pointer is used again after this pump, so a changed value has to update the slider
    // in place. A rebuild of the slots would leave the pointer dangling.
    pump();
    EXPECT_EQ (slot->sliders[0]->getValue(), 100.0);
}

TEST_F (EffectsTab, EditingExposedParametersReplacesThemAndUndoLeavesWorkingSliders)
{
    auto& fakeList = pluginManager.getKnownPluginList();
    ASSERT_EQ (fakeList.getNumTypes(), 1);
    // Enters where the browser would hand over the chosen plug-in, so the parameter selector is
    // the first dialog to open.
    tab.onPluginChosen (fakeList.getTypes().getReference (0).createIdentifierString().isNotEmpty()
                            ? &fakeList.getTypes().getReference (0)
                            : nullptr);
    auto* selector = dialogs.lastDialog<PluginParamSelector>();
    ASSERT_NE (selector, nullptr);
    selector->toggleRow (0);
    selector->confirm();
    pump();
    ASSERT_EQ (tab.getNumSlots(), 1);
    // Stays valid throughout: editing the exposed parameters replaces a child of this effect, not
    // the effect itself.
    auto effect = effectAt (0);
    const auto uuid = effect[TreeKeys::fxSlotUuid].toString();
    tab.getSlot (0)->sliders[0]->setValue (0.2, juce::sendNotificationSync);

    // Confirming with nothing ticked changes nothing.
    tab.buttonClicked (tab.getSlot (0)->editParamsButton.get());
    auto* editor = dialogs.lastDialog<PluginParamSelector>();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (dialogs.dialogs.back().title, "Edit Exposed Parameters");
    EXPECT_TRUE (editor->getRows()[0].selected) << "the exposed parameter shows ticked";
    const auto before = effect.toXmlString();
    // Unticks the one exposed parameter, which leaves the selection empty. Confirming then must
    // not strip the effect of its parameters.
    editor->toggleRow (0);
    editor->confirm();
    EXPECT_EQ (effect.toXmlString(), before);

    // Confirming with one ticked resets its value and rebuilds at once.
    tab.buttonClicked (tab.getSlot (0)->editParamsButton.get());
    editor = dialogs.lastDialog<PluginParamSelector>();
    ASSERT_NE (editor, nullptr);
    // A mark on the old node. It is gone after the confirmation, which shows that the parameter
    // was made anew and not merely given its default value again.
    effect.getChildWithName (TreeKeys::exposedParams).getChild (0).setProperty (TreeKeys::gravRecvMode, 1, nullptr);
    editor->confirm();
    EXPECT_EQ (undoName(), "Update Exposed Params");
    // Has to be looked up after the confirmation, since a handle taken earlier would still refer
    // to the replaced node.
    const auto fresh = effect.getChildWithName (TreeKeys::exposedParams).getChild (0);
    EXPECT_EQ ((double) fresh[TreeKeys::paramValue], (double) fresh[TreeKeys::paramDefault]);
    EXPECT_FALSE (fresh.hasProperty (TreeKeys::gravRecvMode));

    // Undo brings the old nodes back; the rebuilt slider writes to them, not to detached ones.
    undo.undo();
    pump();
    ASSERT_EQ (tab.getNumSlots(), 1);
    tab.getSlot (0)->sliders[0]->setValue (0.6, juce::sendNotificationSync);
    const auto restored = effect.getChildWithName (TreeKeys::exposedParams).getChild (0);
    EXPECT_FLOAT_EQ ((float) restored[TreeKeys::paramValue], 0.6f);
    EXPECT_EQ (effectAt (0)[TreeKeys::fxSlotUuid].toString(), uuid);
}

TEST_F (EffectsTab, CallbacksArrivingAfterTheTabIsGoneDoNothing)
{
    // A second tab on the same object, with dialogs of its own. The dialogs and the two variables
    // the callback writes to are declared before the tab and so outlive it, which lets the test
    // answer a menu or a browser after the tab has been destroyed.
    ScriptedEffectsDialogs otherDialogs;
    juce::ValueTree lfoOpened;
    juce::Rectangle<int> lfoArea;
    auto shortLived = std::make_unique<EffectsTabContent> (
        EffectsTabServices{ composition, otherDialogs, nullptr, &pluginManager, [this] { return &settings; },
                            [&] (juce::ValueTree lfo, juce::Rectangle<int> area)
                            {
                                lfoOpened = lfo;
                                lfoArea = area;
                            } });
    shortLived->setSize (300, 100);
    shortLived->setTargetTree (object);
    addFromMenu (1);
    pump();
    // The effect was added through the fixture's tab; this one shows it because it follows the
    // same object. A dismissed menu adds nothing, so the count stays at one.
    shortLived->handleAddEffectMenuResult (0);
    pump();
    ASSERT_EQ (shortLived->getNumSlots(), 1);

    // A right click on a slider's text box opens the parameter menu.
    auto* slider = shortLived->getSlot (0)->sliders[0];
    // A slider's text box is a child component and receives the click itself. The tab has to go up
    // from it to the slider to know which parameter is meant, and the menu is then shown at the
    // slider.
    auto* textBox = slider->getChildComponent (0);
    ASSERT_NE (textBox, nullptr);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent rightClick (source, {}, juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, textBox,
                                       textBox, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    shortLived->mouseDown (rightClick);
    ASSERT_EQ (otherDialogs.menus.size(), 1u);
    EXPECT_EQ (otherDialogs.menus[0].target, slider);
    EXPECT_TRUE (otherDialogs.itemTexts (otherDialogs.menus[0].menu).contains ("Add LFO..."));

    // The slot is rebuilt while the menu is open: the LFO editor opens at the tab instead.
    shortLived->setTargetTree (object);
    otherDialogs.menus[0].onResult (4);
    ASSERT_TRUE (lfoOpened.isValid());
    EXPECT_EQ (lfoOpened[TreeKeys::lfoTarget].toString(), effectAt (0)[TreeKeys::fxSlotUuid].toString() + ":delayTime");
    EXPECT_EQ (lfoArea, shortLived->getScreenBounds());

    // Menus, browsers and selectors answered after the tab is gone touch nothing.
    shortLived->buttonClicked (&shortLived->getAddEffectButton());
    shortLived->showPluginBrowser();
    // Copied out so that the answer can be given after the tab is gone, as a menu still open on
    // the desktop would do.
    auto pendingMenu = otherDialogs.menus.back().onResult;
    auto* browser = otherDialogs.lastDialog<PluginBrowserDialog>();
    ASSERT_NE (browser, nullptr);
    // With a row selected, the later confirmation has a plug-in to deliver; without one it could
    // pass by doing nothing at all.
    browser->getListBox().selectRow (0);
    shortLived.reset();
    const auto before = object.toXmlString();
    // Item 1 would add a delay if the tab were still there. The callback must find out that the
    // tab has gone before it touches any of its members.
    pendingMenu (1);
    browser->confirmSelection();
    // Runs whatever the two answers may have posted, so that a late change would still show in the
    // comparison.
    pump();
    EXPECT_EQ (object.toXmlString(), before);
}
} // namespace
