/*
 * Keeps a column of effect slots in step with one effects chain and turns clicks, drags and menu
 * choices into edits of it. Input goes from the widget callbacks into `chain`; the tree changes
 * that follow come back through the ValueTree callbacks, where structural changes queue a full
 * rebuild and value changes update single widgets. `isRebuilding` is true while the code itself
 * sets the widgets, so that the button and slider callbacks do not write those values back as
 * edits. Work that finishes later, such as menu results, dialogs and posted messages, holds a
 * SafePointer because the tab may be gone by then.
 */
#include "inspector/effects/EffectsTabContent.h"

#include "app/KivrenLookAndFeel.h"
#include "audio/effects/EffectParameters.h"
#include "audio/engine/AudioEngine.h"
#include "audio/plugins/PluginManager.h"
#include "inspector/effects/BuiltInEffectControls.h"
#include "inspector/effects/EffectSlotIndicators.h"
#include "inspector/effects/EffectsTabDialogs.h"
#include "inspector/effects/PluginBrowserDialog.h"
#include "inspector/effects/PluginParamSelector.h"
#include "inspector/sections/StoredValueAttachment.h"
#include "model/BuiltInEffectTable.h"
#include "model/Composition.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

namespace
{
const juce::String modifyFxName{ "Modify FX" };
const juce::String loadErrorTitle{ "Plugin Load Error" };

// The Add menu's ids: the built-in effect rows in table order from 1, then
// the plug-in browser.
constexpr int firstBuiltInItem = 1;
// With eight table rows, say, ids 1 to 8 would be built-in effects and 9 the browser. Id 0 has to
// stay free, because a popup menu reports 0 when it is dismissed.
constexpr int addPlugin = firstBuiltInItem + BuiltInEffectTable::numRows();

juce::String sliderProperty (const juce::Component& slider, const juce::Identifier& name)
{
    return slider.getProperties()[name].toString();
}

} // namespace

// The later initialisers read the member `services`, not the moved-from parameter; this depends on
// `services` being declared before `chain` and `pluginEditor`. No timer runs until a target is
// set.
EffectsTabContent::EffectsTabContent (EffectsTabServices tabServices)
    : services (std::move (tabServices))
    , chain (services.composition.getUndoManager())
    , pluginEditor (services.audioEngine)
{
    addEffectButton.addListener (this);
    addAndMakeVisible (addEffectButton);
}

EffectsTabContent::~EffectsTabContent()
{
    // The poll and the editor stop first, while the members they use still exist. The slots go
    // last but still inside the destructor body, because they were given this tab as their
    // listener.
    stopTimer();
    closePluginEditor();
    if (targetTree.isValid())
        targetTree.removeListener (this);
    slots.clear();
}

juce::UndoManager* EffectsTabContent::undo() const { return services.composition.getUndoManager(); }

//==============================================================================
void EffectsTabContent::setTargetTree (const juce::ValueTree& target)
{
    // An editor belongs to the chain it was opened from.
    if (target != targetTree)
        closePluginEditor();

    // Listeners are registered on this ValueTree object and would follow it through the assignment
    // below, so the tab is taken off the old tree first and added again only when the new one is
    // valid.
    if (targetTree.isValid())
        targetTree.removeListener (this);

    targetTree = target;
    // The chain must have its new target before rebuildSlots, which reads the effects from it.
    chain.setTarget (target);

    // Listening to the target covers its chain too: a tree tells the listeners of every ancestor.
    if (targetTree.isValid())
        targetTree.addListener (this);

    // A rebuild still queued for the previous target is dropped, since the slots are rebuilt right
    // here.
    cancelPendingUpdate();
    rebuildSlots();
    // Starts at the full rate even for an empty or hidden tab; the first timerCallback then lowers
    // it.
    startTimerHz (pollHz);
}

void EffectsTabContent::clearTarget()
{
    closePluginEditor();
    // Without a target the poll stops completely instead of dropping to the idle rate;
    // setTargetTree starts it again.
    stopTimer();
    if (targetTree.isValid())
        targetTree.removeListener (this);
    targetTree = {};
    chain.setTarget ({});
    cancelPendingUpdate();
    slots.clear();
    resized();
}

// Null is a normal answer here: updates posted to the message loop may arrive after their slot has
// gone.
EffectSlotComponent* EffectsTabContent::findSlot (const juce::String& slotUuid) const
{
    for (auto* slot : slots)
        if (slot->getEffectUuid() == slotUuid)
            return slot;
    return nullptr;
}

//==============================================================================
void EffectsTabContent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (KivrenLookAndFeel::panelBackground)); }

// Stacks the slots with a gap of 4 and then sets the tab's own height to fit. Slots of 100 and 60
// sit at 0 and 104, the button at 168, and the height becomes 204. The setSize call can bring
// control back here once, but the second pass computes the same height and so ends the recursion.
void EffectsTabContent::resized()
{
    const int width = getWidth();
    int y = 0;
    for (auto* slot : slots)
    {
        const int h = slot->getPreferredHeight();
        slot->setBounds (0, y, width, h);
        y += h + 4;
    }
    addEffectButton.setBounds (0, y, width, 28);
    setSize (width, y + 36);
}

void EffectsTabContent::rebuildSlots()
{
    // The setter restores the value it found, so the nested refreshAxisBindingState further down
    // hands the flag back still true, and it clears when this function returns.
    const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
    // Destroys the slots with their sliders and buttons. That is why rebuilds prompted by tree
    // changes are queued: a click or drag handler may still be using one of these widgets.
    slots.clear();

    // An editor whose effect has left the chain (an undo, a removal) goes with it.
    closeEditorOfRemovedEffect();

    const auto* known = services.pluginManager != nullptr ? &services.pluginManager->getKnownPluginList() : nullptr;
    // Children of other types are skipped, so a slot's index counts effects and need not equal the
    // child index in the tree.
    for (const auto& child : chain.getChain())
        if (child.hasType (TreeKeys::effect))
            addAndMakeVisible (slots.add (std::make_unique<EffectSlotComponent> (child, known, *this, *this, *this)));

    resized();
    // New slots know nothing of axis bindings, so the greying and the label suffixes have to be
    // applied again after a rebuild.
    if (chain.getChain().isValid())
        refreshAxisBindingState();
}

void EffectsTabContent::closeEditorOfRemovedEffect()
{
    // An empty uuid means that no editor is open. An effect that merely moved is still found in
    // the chain, so its editor stays.
    const auto editorSlotUuid = pluginEditor.getSlotUuid();
    if (editorSlotUuid.isNotEmpty() && !chain.findEffect (editorSlotUuid).isValid())
        closePluginEditor();
}

// Several changes made before the message loop runs collapse into one rebuild, because triggering
// an update that is already pending adds nothing.
void EffectsTabContent::handleAsyncUpdate() { rebuildSlots(); }

//==============================================================================
// Axis bindings change inside a tree notification; the slots look at them
// once the notification is over.
void EffectsTabContent::refreshAxisBindingStateLater()
{
    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->refreshAxisBindingState();
        });
}

void EffectsTabContent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Changes from the whole subtree below the target arrive here, so each branch checks where the
    // child was attached as well as its type.
    const auto& fxChainTree = chain.getChain();
    if (parent == targetTree && child.hasType (TreeKeys::fxChain))
    {
        // The chain came back (a redo) or was made elsewhere: show that one.
        chain.followChain();
        triggerAsyncUpdate();
    }
    else if (parent == fxChainTree && child.hasType (TreeKeys::effect))
    {
        triggerAsyncUpdate();
    }
    else if (child.hasType (TreeKeys::exposedParams) && parent.getParent() == fxChainTree)
    {
        // Matches parameters attached to an effect of this chain: the parent is the effect and its
        // parent is the chain. The slot then needs a different set of sliders.
        triggerAsyncUpdate();
    }
    else if (parent == targetTree && child.hasType (TreeKeys::axisBinding))
    {
        refreshAxisBindingStateLater();
    }
}

void EffectsTabContent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    const auto& fxChainTree = chain.getChain();
    if (parent == targetTree && child.hasType (TreeKeys::fxChain))
    {
        // The chain editor has to follow first, so that the check on the next line looks at the
        // current chain. The editor window is closed at once and does not wait for the queued
        // rebuild.
        chain.followChain();
        closeEditorOfRemovedEffect();
        triggerAsyncUpdate();
    }
    else if (parent == fxChainTree && child.hasType (TreeKeys::effect))
    {
        // Compares the removed node's own uuid, since that node is no longer in the chain, and
        // closes the window within this notification.
        const auto editorSlotUuid = pluginEditor.getSlotUuid();
        if (editorSlotUuid.isNotEmpty() && child[TreeKeys::fxSlotUuid].toString() == editorSlotUuid)
            closePluginEditor();
        triggerAsyncUpdate();
    }
    else if (child.hasType (TreeKeys::exposedParams) && parent.getParent() == fxChainTree)
    {
        triggerAsyncUpdate();
    }
    else if (parent == targetTree && child.hasType (TreeKeys::axisBinding))
    {
        refreshAxisBindingStateLater();
    }
}

void EffectsTabContent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // Slots have to be rebuilt in the new order: both the layout and the gravity lookup go by slot
    // index.
    if (parent == chain.getChain())
        triggerAsyncUpdate();
}

void EffectsTabContent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    const auto& fxChainTree = chain.getChain();

    // The steps up are exposedParam, exposedParams, effect, chain. The validity check matters
    // because two invalid trees compare equal: without it, a node too shallow to have those
    // ancestors would match a missing chain.
    if (tree.hasType (TreeKeys::exposedParam) && property == TreeKeys::paramValue
        && tree.getParent().getParent().getParent() == fxChainTree && fxChainTree.isValid())
    {
        const auto slotUuid = tree.getParent().getParent()[TreeKeys::fxSlotUuid].toString();
        // Builds the same id the slider carries: the plug-in prefix followed by the parameter's
        // index, so index 3 gives the prefix and then "3".
        const auto paramId = EffectParameters::pluginPrefix + tree[TreeKeys::paramIndex].toString();
        // An undo of the first edit removes `paramValue`: the slider goes back to the default.
        const float value =
            (float) (tree.hasProperty (TreeKeys::paramValue) ? tree[TreeKeys::paramValue] : tree[TreeKeys::paramDefault]);
        // The slot is looked up by uuid when the message arrives, not now, because a rebuild in
        // between replaces the slot objects.
        juce::MessageManager::callAsync (
            [safeThis, slotUuid, paramId, value]
            {
                if (safeThis != nullptr)
                    safeThis->updateSlotControl (slotUuid, paramId, value);
            });
    }
    else if (tree.hasType (TreeKeys::effect) && tree.getParent() == fxChainTree && fxChainTree.isValid())
    {
        const auto slotUuid = tree[TreeKeys::fxSlotUuid].toString();
        if (property == TreeKeys::enabled)
        {
            // The tree is captured, not the value, so the toggle shows the state at the time the
            // message runs. After several quick changes it ends on the latest one.
            juce::MessageManager::callAsync (
                [safeThis, slotUuid, effectTree = tree]
                {
                    if (safeThis != nullptr)
                        safeThis->updateSlotToggle (slotUuid, effectTree[TreeKeys::enabled]);
                });
        }
        else
        {
            // A built-in effect keeps its parameters as properties of its own node, so the
            // property name is the parameter id. Properties that no slider stands for pass through
            // harmlessly, as updateSlotControl finds nothing to set.
            const auto paramId = property.toString();
            juce::MessageManager::callAsync (
                [safeThis, slotUuid, paramId, effectTree = tree]
                {
                    if (safeThis == nullptr)
                        return;
                    const juce::Identifier key (paramId);
                    if (effectTree.hasProperty (key))
                    {
                        safeThis->updateSlotControl (slotUuid, paramId, (float) effectTree[key]);
                        return;
                    }
                    // A removed property (an undo of its first edit) shows the default.
                    for (const auto& c : BuiltInEffectControls::controlsFor (effectTree[TreeKeys::effectType]))
                        if (c.key == key)
                            safeThis->updateSlotControl (slotUuid, paramId, (float) c.defaultValue);
                });
        }
    }
}

// Also receives the echo of the user's own drag, since an edit of the chain comes back as a tree
// change. An unknown slot or parameter does nothing.
void EffectsTabContent::updateSlotControl (const juce::String& slotUuid, const juce::String& paramId, float value)
{
    const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
    if (auto* slot = findSlot (slotUuid))
        for (auto* slider : slot->sliders)
            if (sliderProperty (*slider, EffectSlotComponent::paramIdProperty) == paramId)
                slider->setValue (value, juce::dontSendNotification);
}

void EffectsTabContent::updateSlotToggle (const juce::String& slotUuid, bool enabled)
{
    const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
    if (auto* slot = findSlot (slotUuid))
        slot->enableToggle.setToggleState (enabled, juce::dontSendNotification);
}

//==============================================================================
void EffectsTabContent::buttonClicked (juce::Button* button)
{
    if (isRebuilding)
        return;

    // Begun before the click is handled, so that one click is one undo step. For the Add button
    // the menu's answer comes later, and handleAddEffectMenuResult begins no transaction itself.
    if (auto* um = undo())
        um->beginNewTransaction (modifyFxName);

    if (button == &addEffectButton)
    {
        showAddMenu();
        return;
    }

    for (int i = 0; i < slots.size(); ++i)
    {
        auto* slot = slots.getUnchecked (i);
        // The last two buttons are held by pointer and compared through get(); a slot that lacks
        // one compares against null, which a real click does not match.
        if (button == &slot->deleteButton || button == &slot->enableToggle || button == &slot->upButton
            || button == &slot->downButton || button == slot->openEditorButton.get() || button == slot->editParamsButton.get())
        {
            handleSlotButton (i, button);
            return;
        }
    }
}

void EffectsTabContent::handleSlotButton (int index, juce::Button* button)
{
    auto* slot = slots.getUnchecked (index);
    // The chain is addressed by uuid from here on, so the slot index is needed only to find the
    // widget.
    const auto slotUuid = slot->getEffectUuid();

    if (button == slot->openEditorButton.get())
    {
        openPluginEditor (slotUuid);
        return;
    }
    if (button == slot->editParamsButton.get())
    {
        editExposedParameters (slotUuid);
        return;
    }
    // The two plug-in actions above make their own checks; the edits below need an existing chain.
    if (!chain.getChain().isValid())
        return;

    if (button == &slot->deleteButton)
        chain.removeEffect (slotUuid);
    else if (button == &slot->enableToggle)
        chain.setEffectEnabled (slotUuid, slot->enableToggle.getToggleState());
    else if (button == &slot->upButton)
        chain.moveEffect (slotUuid, -1);
    else if (button == &slot->downButton)
        chain.moveEffect (slotUuid, 1);
}

//==============================================================================
void EffectsTabContent::showAddMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < BuiltInEffectTable::numRows(); ++i)
        menu.addItem (firstBuiltInItem + i, BuiltInEffectTable::row (i).name);

    menu.addSeparator();
    menu.addItem (addPlugin, "VST/AU Plugin...");

    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    services.dialogs.showMenu (menu, addEffectButton,
                               [safeThis] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->handleAddEffectMenuResult (result);
                               });
}

void EffectsTabContent::handleAddEffectMenuResult (int itemId)
{
    // Item 3 maps to table row 2. A dismissed menu gives 0, which becomes -1 and fails the range
    // check, so nothing is added.
    if (itemId == addPlugin)
        showPluginBrowser();
    else if (juce::isPositiveAndBelow (itemId - firstBuiltInItem, BuiltInEffectTable::numRows()))
        addBuiltInEffect (BuiltInEffectTable::row (itemId - firstBuiltInItem).type);
}

// The dialog service takes ownership of the browser. The choice comes back through the callback,
// possibly as null, which onPluginChosen accepts.
void EffectsTabContent::showPluginBrowser()
{
    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    auto browser = std::make_unique<PluginBrowserDialog> (services.pluginManager,
                                                          [safeThis] (const juce::PluginDescription* chosen)
                                                          {
                                                              if (safeThis != nullptr)
                                                                  safeThis->onPluginChosen (chosen);
                                                          });
    services.dialogs.showDialog (std::move (browser), "Select Plugin");
}

// Returns null with a reason in `error` when there is no plug-in manager, so callers need to test
// only the result.
std::unique_ptr<juce::AudioPluginInstance> EffectsTabContent::createTemporaryInstance (const juce::PluginDescription& description,
                                                                                       juce::String& error) const
{
    if (services.pluginManager == nullptr)
    {
        error = "Plug-in hosting is not available.";
        return nullptr;
    }
    return services.pluginManager->createTemporaryInstance (description, error);
}

void EffectsTabContent::onPluginChosen (const juce::PluginDescription* description)
{
    if (description == nullptr)
        return;

    juce::String error;
    // This instance exists only so that the selector can read the plug-in's parameters; it is not
    // the one that will process audio.
    auto instance = createTemporaryInstance (*description, error);
    if (instance == nullptr)
    {
        // The loader may leave the error text empty, so a general sentence stands in for it.
        services.dialogs.showWarning (
            loadErrorTitle, description->name + ": " + (error.isNotEmpty() ? error : juce::String ("it could not be loaded.")));
        return;
    }

    // The caller's description need not outlive this call, while the selector's callback runs
    // later. The callback therefore shares ownership of a copy.
    auto chosen = std::make_shared<juce::PluginDescription> (*description);
    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    auto selector = std::make_unique<PluginParamSelector> (
        instance.get(),
        [safeThis, chosen] (const juce::Array<ExposedParamInfo>& params)
        {
            if (safeThis != nullptr)
                safeThis->addPluginEffect (*chosen, params);
        },
        juce::Array<ExposedParamInfo>());
    services.dialogs.showDialog (std::move (selector), "Select Parameters");
    // The selector copied what it needs; the temporary instance goes now.
}

void EffectsTabContent::addBuiltInEffect (EffectType type)
{
    // A plug-in needs a description and its exposed parameters, which this path does not have; it
    // goes through addPluginEffect instead.
    if (type != EffectType::Plugin)
        chain.addEffect (BuiltInEffectControls::makeEffect ((int) type));
}

void EffectsTabContent::addPluginEffect (const juce::PluginDescription& description, const juce::Array<ExposedParamInfo>& params)
{
    // When the chain refuses the effect, the plug-in list is not saved either.
    if (!chain.addPluginEffect (description.createIdentifierString(), description.name, params))
        return;
    // `userSettings` is an optional callback, so it is tested before it is called.
    if (services.pluginManager != nullptr && services.userSettings)
        services.pluginManager->savePluginList (services.userSettings());
}

//==============================================================================
void EffectsTabContent::sliderValueChanged (juce::Slider* slider)
{
    // No undo transaction is begun here; the many values of one drag are meant to gather in the
    // step that sliderDragStarted opened.
    if (isRebuilding || !chain.getChain().isValid() || slider == nullptr)
        return;

    const auto slotUuid = sliderProperty (*slider, EffectSlotComponent::slotUuidProperty);
    const auto paramId = sliderProperty (*slider, EffectSlotComponent::paramIdProperty);
    if (slotUuid.isEmpty() || paramId.isEmpty())
        return;

    // Rounded to float first, so the number handed to the chain survives the float cast in
    // valueTreePropertyChanged unchanged. A slider at 0.1 passes on about 0.1000000015, and the
    // same number comes back to it.
    chain.setParameter (slotUuid, paramId, (double) (float) slider->getValue());
}

void EffectsTabContent::sliderDragStarted (juce::Slider*)
{
    if (isRebuilding || !chain.getChain().isValid())
        return;
    if (auto* um = undo())
        um->beginNewTransaction (StoredValueAttachment::adjustParameter);
}

void EffectsTabContent::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        return;
    // The click may land on a child of the slider, such as its text box, so the search climbs from
    // there and stops at this tab.
    for (auto* c = e.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
    {
        if (auto* slider = dynamic_cast<RightClickableSlider*> (c))
        {
            const auto slotUuid = sliderProperty (*slider, EffectSlotComponent::slotUuidProperty);
            const auto paramId = sliderProperty (*slider, EffectSlotComponent::paramIdProperty);
            if (slotUuid.isNotEmpty() && paramId.isNotEmpty())
                showParameterMenu (*slider, slotUuid, paramId);
            // The nearest slider ends the search, even when it carries no ids and so gets no menu.
            return;
        }
    }
}

void EffectsTabContent::showParameterMenu (juce::Slider& slider, const juce::String& slotUuid, const juce::String& paramId)
{
    // One context both builds the menu and interprets its result, so an item id keeps its meaning
    // even if the tree changes while the menu is open.
    const auto context = EffectParameterMenu::makeContext (targetTree, chain.getChain(), slotUuid, paramId);
    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    // Tracked apart from the tab, because a rebuild while the menu is open deletes the slider but
    // leaves the tab alive.
    juce::Component::SafePointer<juce::Component> safeSlider (&slider);
    services.dialogs.showMenu (EffectParameterMenu::build (context), slider,
                               [safeThis, safeSlider, context] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->handleParameterMenuResult (context, safeSlider.getComponent(), result);
                               });
}

void EffectsTabContent::handleParameterMenuResult (const EffectParameterMenu::Context& context, juce::Component* slider,
                                                   int itemId)
{
    // The target may have been cleared while the menu was open.
    if (!targetTree.isValid())
        return;
    // A valid tree coming back means that there is an LFO to open in its editor; other choices are
    // complete once apply returns.
    const auto lfo = EffectParameterMenu::apply (context, itemId, undo());
    if (lfo.isValid() && services.openLfoEditor)
    {
        // The slider that opened the menu may have gone with a rebuild: point at the tab then.
        const auto area = slider != nullptr ? slider->getScreenBounds() : getScreenBounds();
        services.openLfoEditor (lfo, area);
    }
}

void EffectsTabContent::refreshAxisBindingState()
{
    const juce::ScopedValueSetter<bool> loading (isRebuilding, true);
    EffectSlotIndicators::showAxisBindings (slots, targetTree, chain);
}

//==============================================================================
void EffectsTabContent::timerCallback()
{
    const auto needed = isShowing() && !slots.isEmpty();
    const auto rate = needed ? pollHz : idlePollHz;
    // The interval is compared in whole milliseconds, 33 for 30 Hz and 250 for 4 Hz, the same
    // division startTimerHz makes. A steady rate therefore does not restart the timer, and a tab
    // that becomes visible is noticed within about a quarter of a second.
    if (getTimerInterval() != 1000 / rate)
        startTimerHz (rate);

    if (needed)
        pollModulation();
}

void EffectsTabContent::pollModulation()
{
    const juce::ScopedValueSetter<bool> updating (isRebuilding, true);
    EffectSlotIndicators::showModulation (slots, targetTree, services.audioEngine);
}

//==============================================================================
void EffectsTabContent::openPluginEditor (const juce::String& slotUuid)
{
    if (!chain.getChain().isValid() || !targetTree.isValid())
        return;
    // Only one editor is open at a time. The old one closes before the remaining checks, so it is
    // gone even if the new one cannot be opened.
    closePluginEditor();

    const auto effectTree = chain.findEffect (slotUuid);
    if (!effectTree.isValid() || services.audioEngine == nullptr)
        return;

    // The flag says whether the uuid names a space or an object. Without a live processor for this
    // slot there is nothing to edit, so no window opens.
    auto* processor = services.audioEngine->findEffectProcessor (targetTree[TreeKeys::uuid].toString(),
                                                                 targetTree.hasType (TreeKeys::space), slotUuid);
    if (processor == nullptr)
        return;

    // The uuid is handed over with the window, so that the removal checks can later tell which
    // effect it belongs to.
    pluginEditor.open (ShownName::of (effectTree[TreeKeys::pluginName].toString()), *processor, slotUuid);
}

void EffectsTabContent::closePluginEditor() { pluginEditor.close(); }

void EffectsTabContent::editExposedParameters (const juce::String& slotUuid)
{
    const auto effectTree = chain.findEffect (slotUuid);
    if (!effectTree.isValid() || services.pluginManager == nullptr)
        return;

    const auto description = services.pluginManager->findDescription (effectTree[TreeKeys::pluginId].toString());
    if (description == nullptr)
        return;
    juce::String error;
    // Loaded only to offer the plug-in's parameter list again; the currently exposed ones are
    // passed to the selector alongside it.
    auto instance = createTemporaryInstance (*description, error);
    if (instance == nullptr)
        return;

    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    // The callback keeps the slot's uuid, not its tree, so the effect is looked up again when the
    // dialog is answered.
    auto selector = std::make_unique<PluginParamSelector> (
        instance.get(),
        [safeThis, slotUuid] (const juce::Array<ExposedParamInfo>& params)
        {
            if (safeThis != nullptr)
                safeThis->updateExposedParams (slotUuid, params);
        },
        chain.getExposedParams (slotUuid));
    services.dialogs.showDialog (std::move (selector), "Edit Exposed Parameters");
}

void EffectsTabContent::updateExposedParams (const juce::String& slotUuid, const juce::Array<ExposedParamInfo>& params)
{
    // An empty selection changes nothing, so the existing parameters cannot be cleared from here.
    if (params.isEmpty() || !chain.replaceExposedParams (slotUuid, params))
        return;

    // Replacing the parameters queues a rebuild through the tree callbacks. It is done right away
    // instead, which is possible because this runs from the selector's callback and not from one
    // of the slot widgets about to be destroyed.
    cancelPendingUpdate();
    rebuildSlots();
}
