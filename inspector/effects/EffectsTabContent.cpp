#include "inspector/effects/EffectsTabContent.h"

#include "audio/effects/EffectParameters.h"
#include "audio/plugins/PluginManager.h"
#include "inspector/effects/BuiltInEffectControls.h"
#include "inspector/effects/EffectsTabDialogs.h"
#include "inspector/effects/PluginBrowserDialog.h"
#include "inspector/effects/PluginParamSelector.h"
#include "model/Composition.h"
#include "model/TreeKeys.h"

namespace
{
const juce::Colour tabBackground{ 0xff2d2d2d };
const juce::String modifyFxName{ "Modify FX" };
const juce::String addEffectName{ "Add Effect" };
const juce::String addPluginEffectName{ "Add Plugin Effect" };
const juce::String updateExposedName{ "Update Exposed Params" };
const juce::String loadErrorTitle{ "Plugin Load Error" };
constexpr double temporarySampleRate = 44100.0;
constexpr int temporaryBlockSize = 512;

enum AddMenuItem
{
    addDelay = 1,
    addReverb = 2,
    addChorus = 3,
    addDistortion = 4,
    addPlugin = 5
};

juce::ValueTree firstEffectWithUuid (const juce::ValueTree& chain, const juce::String& slotUuid)
{
    for (const auto& child : chain)
        if (child.hasType (TreeKeys::effect) && child[TreeKeys::fxSlotUuid].toString() == slotUuid)
            return child;
    return {};
}

juce::ValueTree makeExposedParams (const juce::Array<ExposedParamInfo>& params)
{
    juce::ValueTree list (TreeKeys::exposedParams);
    for (const auto& p : params)
    {
        juce::ValueTree node (TreeKeys::exposedParam);
        node.setProperty (TreeKeys::paramIndex, p.paramIndex, nullptr);
        node.setProperty (TreeKeys::paramName, p.name, nullptr);
        node.setProperty (TreeKeys::paramMin, (double) p.min, nullptr);
        node.setProperty (TreeKeys::paramMax, (double) p.max, nullptr);
        node.setProperty (TreeKeys::paramDefault, (double) p.defaultValue, nullptr);
        node.setProperty (TreeKeys::paramValue, (double) p.defaultValue, nullptr);
        list.appendChild (node, nullptr);
    }
    return list;
}

bool isSpaceObject (const juce::ValueTree& tree) { return tree.hasType (TreeKeys::spaceObject); }

juce::String sliderProperty (const juce::Component& slider, const juce::Identifier& name)
{
    return slider.getProperties()[name].toString();
}

void setActivity (juce::Slider& slider, const juce::Identifier& property, float value)
{
    auto& properties = slider.getProperties();
    if (std::abs (value) > 0.001f)
    {
        properties.set (property, value);
        slider.repaint();
    }
    else if (properties.contains (property))
    {
        properties.remove (property);
        slider.repaint();
    }
}
} // namespace

EffectsTabContent::EffectsTabContent (EffectsTabServices tabServices)
    : services (std::move (tabServices))
{
    addEffectButton.addListener (this);
    addAndMakeVisible (addEffectButton);
    if (services.audioEngine != nullptr)
        services.audioEngine->addEffectProcessorListener (this);
}

EffectsTabContent::~EffectsTabContent()
{
    stopTimer();
    closePluginEditor();
    if (services.audioEngine != nullptr)
        services.audioEngine->removeEffectProcessorListener (this);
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

    if (targetTree.isValid())
        targetTree.removeListener (this);

    targetTree = target;
    fxChainTree = {};

    // Listening to the target covers its chain too: a tree tells the listeners of every ancestor.
    if (targetTree.isValid())
    {
        targetTree.addListener (this);
        fxChainTree = targetTree.getChildWithName (TreeKeys::fxChain);
    }

    cancelPendingUpdate();
    rebuildSlots();
    startTimerHz (pollHz);
}

void EffectsTabContent::clearTarget()
{
    closePluginEditor();
    stopTimer();
    if (targetTree.isValid())
        targetTree.removeListener (this);
    targetTree = {};
    fxChainTree = {};
    cancelPendingUpdate();
    slots.clear();
    resized();
}

void EffectsTabContent::followChain() { fxChainTree = targetTree.getChildWithName (TreeKeys::fxChain); }

juce::ValueTree EffectsTabContent::ensureChain()
{
    // The chain the target holds now; an undo may have taken away the one shown before.
    followChain();
    if (!fxChainTree.isValid())
    {
        targetTree.appendChild (juce::ValueTree (TreeKeys::fxChain), undo());
        followChain();
    }
    return fxChainTree;
}

juce::ValueTree EffectsTabContent::findEffect (const juce::String& slotUuid) const
{
    return firstEffectWithUuid (fxChainTree, slotUuid);
}

EffectSlotComponent* EffectsTabContent::findSlot (const juce::String& slotUuid) const
{
    for (auto* slot : slots)
        if (slot->getEffectUuid() == slotUuid)
            return slot;
    return nullptr;
}

//==============================================================================
void EffectsTabContent::paint (juce::Graphics& g) { g.fillAll (tabBackground); }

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
    const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
    slots.clear();

    // An editor whose effect has left the chain (an undo, a removal) goes with it.
    if (editorSlotUuid.isNotEmpty() && !findEffect (editorSlotUuid).isValid())
        closePluginEditor();

    const auto* known = services.pluginManager != nullptr ? &services.pluginManager->getKnownPluginList() : nullptr;
    for (const auto& child : fxChainTree)
        if (child.hasType (TreeKeys::effect))
            addAndMakeVisible (slots.add (std::make_unique<EffectSlotComponent> (child, known, *this, *this, *this)));

    resized();
    if (fxChainTree.isValid())
        refreshAxisBindingState();
}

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
    if (parent == targetTree && child.hasType (TreeKeys::fxChain))
    {
        // The chain came back (a redo) or was made elsewhere: show that one.
        followChain();
        triggerAsyncUpdate();
    }
    else if (parent == fxChainTree && child.hasType (TreeKeys::effect))
    {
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

void EffectsTabContent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == targetTree && child.hasType (TreeKeys::fxChain))
    {
        followChain();
        if (editorSlotUuid.isNotEmpty() && !findEffect (editorSlotUuid).isValid())
            closePluginEditor();
        triggerAsyncUpdate();
    }
    else if (parent == fxChainTree && child.hasType (TreeKeys::effect))
    {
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
    if (parent == fxChainTree)
        triggerAsyncUpdate();
}

void EffectsTabContent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    juce::Component::SafePointer<EffectsTabContent> safeThis (this);

    if (tree.hasType (TreeKeys::exposedParam) && property == TreeKeys::paramValue
        && tree.getParent().getParent().getParent() == fxChainTree && fxChainTree.isValid())
    {
        const auto slotUuid = tree.getParent().getParent()[TreeKeys::fxSlotUuid].toString();
        const auto paramId = EffectParameters::pluginPrefix + tree[TreeKeys::paramIndex].toString();
        // An undo of the first edit removes `paramValue`: the slider goes back to the default.
        const float value =
            (float) (tree.hasProperty (TreeKeys::paramValue) ? tree[TreeKeys::paramValue] : tree[TreeKeys::paramDefault]);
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
            juce::MessageManager::callAsync (
                [safeThis, slotUuid, effectTree = tree]
                {
                    if (safeThis != nullptr)
                        safeThis->updateSlotToggle (slotUuid, effectTree[TreeKeys::enabled]);
                });
        }
        else
        {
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

void EffectsTabContent::updateSlotControl (const juce::String& slotUuid, const juce::String& paramId, float value)
{
    const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
    if (auto* slot = findSlot (slotUuid))
        for (auto* slider : slot->sliders)
            if (sliderProperty (*slider, EffectSlotComponent::paramIdProperty) == paramId)
                slider->setValue (value, juce::dontSendNotification);
}

bool EffectsTabContent::findStoredValue (const juce::String& slotUuid, const juce::String& paramId, double& value) const
{
    const auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid())
        return false;

    if (paramId.startsWith (EffectParameters::pluginPrefix))
    {
        const int index = EffectParameters::pluginIndexFor (paramId);
        for (const auto& param : effectTree.getChildWithName (TreeKeys::exposedParams))
            if (param.hasType (TreeKeys::exposedParam) && (int) param[TreeKeys::paramIndex] == index)
            {
                value = (double) (param.hasProperty (TreeKeys::paramValue) ? param[TreeKeys::paramValue]
                                                                           : param[TreeKeys::paramDefault]);
                return true;
            }
        return false;
    }

    const juce::Identifier key (paramId);
    if (effectTree.hasProperty (key))
    {
        value = (double) (float) effectTree[key];
        return true;
    }
    for (const auto& c : BuiltInEffectControls::controlsFor (effectTree[TreeKeys::effectType]))
        if (c.key == key)
        {
            value = c.defaultValue;
            return true;
        }
    return false;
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
    if (!fxChainTree.isValid())
        return;

    if (button == &slot->deleteButton)
    {
        const auto effectTree = findEffect (slotUuid);
        if (effectTree.isValid())
            fxChainTree.removeChild (effectTree, undo());
    }
    else if (button == &slot->enableToggle)
    {
        auto effectTree = findEffect (slotUuid);
        if (effectTree.isValid())
            effectTree.setProperty (TreeKeys::enabled, slot->enableToggle.getToggleState(), undo());
    }
    else if (button == &slot->upButton)
    {
        if (index > 0 && index < fxChainTree.getNumChildren())
            fxChainTree.moveChild (index, index - 1, undo());
    }
    else if (button == &slot->downButton)
    {
        if (index < slots.size() - 1 && index + 1 < fxChainTree.getNumChildren())
            fxChainTree.moveChild (index, index + 1, undo());
    }
}

//==============================================================================
void EffectsTabContent::showAddMenu()
{
    juce::PopupMenu menu;
    menu.addItem (addDelay, "Delay");
    menu.addItem (addReverb, "Reverb");
    menu.addItem (addChorus, "Chorus");
    menu.addItem (addDistortion, "Distortion");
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
    switch (itemId)
    {
        case addDelay:
            addBuiltInEffect (EffectType::Delay);
            break;
        case addReverb:
            addBuiltInEffect (EffectType::Reverb);
            break;
        case addChorus:
            addBuiltInEffect (EffectType::Chorus);
            break;
        case addDistortion:
            addBuiltInEffect (EffectType::Distortion);
            break;
        case addPlugin:
            showPluginBrowser();
            break;
        default:
            break;
    }
}

void EffectsTabContent::addBuiltInEffect (EffectType type)
{
    if (!targetTree.isValid() || type == EffectType::Plugin)
        return;
    if (auto* um = undo())
        um->beginNewTransaction (addEffectName);
    ensureChain().appendChild (BuiltInEffectControls::makeEffect ((int) type), undo());
}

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

bool EffectsTabContent::isBlacklisted (const juce::PluginDescription& description) const
{
    return services.pluginManager != nullptr
           && services.pluginManager->getKnownPluginList().getBlacklistedFiles().contains (description.fileOrIdentifier);
}

std::unique_ptr<juce::AudioPluginInstance> EffectsTabContent::createTemporaryInstance (const juce::PluginDescription& description,
                                                                                       juce::String& error) const
{
    if (services.pluginManager == nullptr)
    {
        error = "Plug-in hosting is not available.";
        return nullptr;
    }
    // A file that failed to scan may crash or hang the program: it is never loaded.
    if (isBlacklisted (description))
    {
        const auto reason = services.pluginManager->getFailureReason (description.fileOrIdentifier);
        error =
            "It failed the plug-in scan" + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String()) + " and is blacklisted.";
        return nullptr;
    }
    return services.pluginManager->getFormatManager().createPluginInstance (description, temporarySampleRate, temporaryBlockSize,
                                                                            error);
}

void EffectsTabContent::onPluginChosen (const juce::PluginDescription* description)
{
    if (description == nullptr)
        return;

    juce::String error;
    auto instance = createTemporaryInstance (*description, error);
    if (instance == nullptr)
    {
        services.dialogs.showWarning (
            loadErrorTitle, description->name + ": " + (error.isNotEmpty() ? error : juce::String ("it could not be loaded.")));
        return;
    }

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

void EffectsTabContent::addPluginEffect (const juce::PluginDescription& description, const juce::Array<ExposedParamInfo>& params)
{
    if (!targetTree.isValid())
        return;
    if (auto* um = undo())
        um->beginNewTransaction (addPluginEffectName);

    auto chain = ensureChain();
    juce::ValueTree effectTree (TreeKeys::effect);
    effectTree.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
    effectTree.setProperty (TreeKeys::effectType, (int) EffectType::Plugin, nullptr);
    effectTree.setProperty (TreeKeys::enabled, true, nullptr);
    effectTree.setProperty (TreeKeys::pluginId, description.createIdentifierString(), nullptr);
    effectTree.setProperty (TreeKeys::pluginName, description.name, nullptr);
    effectTree.appendChild (makeExposedParams (params), nullptr);
    chain.appendChild (effectTree, undo());

    if (services.pluginManager != nullptr && services.userSettings)
        services.pluginManager->savePluginList (services.userSettings());
}

//==============================================================================
void EffectsTabContent::sliderValueChanged (juce::Slider* slider)
{
    if (isRebuilding || !fxChainTree.isValid() || slider == nullptr)
        return;

    const auto slotUuid = sliderProperty (*slider, EffectSlotComponent::slotUuidProperty);
    const auto paramId = sliderProperty (*slider, EffectSlotComponent::paramIdProperty);
    if (slotUuid.isEmpty() || paramId.isEmpty())
        return;

    // Looked up afresh on every edit: an undo may have replaced the nodes the slot was built from.
    auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid())
        return;

    const double value = (double) (float) slider->getValue();
    if (paramId.startsWith (EffectParameters::pluginPrefix))
    {
        const int index = EffectParameters::pluginIndexFor (paramId);
        for (auto param : effectTree.getChildWithName (TreeKeys::exposedParams))
        {
            if (param.hasType (TreeKeys::exposedParam) && (int) param[TreeKeys::paramIndex] == index)
            {
                param.setProperty (TreeKeys::paramValue, value, undo());
                return;
            }
        }
        return;
    }
    effectTree.setProperty (juce::Identifier (paramId), value, undo());
}

void EffectsTabContent::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        return;
    for (auto* c = e.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
    {
        if (auto* slider = dynamic_cast<RightClickableSlider*> (c))
        {
            const auto slotUuid = sliderProperty (*slider, EffectSlotComponent::slotUuidProperty);
            const auto paramId = sliderProperty (*slider, EffectSlotComponent::paramIdProperty);
            if (slotUuid.isNotEmpty() && paramId.isNotEmpty())
                showParameterMenu (*slider, slotUuid, paramId);
            return;
        }
    }
}

void EffectsTabContent::showParameterMenu (juce::Slider& slider, const juce::String& slotUuid, const juce::String& paramId)
{
    const auto context = EffectParameterMenu::makeContext (targetTree, fxChainTree, slotUuid, paramId);
    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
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
    if (!targetTree.isValid())
        return;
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
    if (!isSpaceObject (targetTree))
        return;

    for (auto* slot : slots)
    {
        for (int i = 0; i < slot->sliders.size(); ++i)
        {
            auto* slider = slot->sliders.getUnchecked (i);
            auto* label = slot->sliderLabels[i];
            const auto key = sliderProperty (*slider, EffectSlotComponent::slotUuidProperty) + ":"
                             + sliderProperty (*slider, EffectSlotComponent::paramIdProperty);
            const int axis = EffectParameterMenu::boundAxisFor (targetTree, key);

            auto base = label->getText().upToLastOccurrenceOf (":", false, false).trimEnd();
            if (base.contains ("["))
                base = base.upToFirstOccurrenceOf (" [", false, false);

            if (axis < 0)
            {
                // Let go of its axis, the slider shows what is stored instead
                // of where the axis last put it.
                double stored = 0.0;
                if (!slider->isEnabled()
                    && findStoredValue (sliderProperty (*slider, EffectSlotComponent::slotUuidProperty),
                                        sliderProperty (*slider, EffectSlotComponent::paramIdProperty), stored))
                {
                    const juce::ScopedValueSetter<bool> loading (isRebuilding, true);
                    slider->setValue (stored, juce::dontSendNotification);
                }
                slider->setEnabled (true);
                slider->removeColour (juce::Slider::thumbColourId);
                slider->removeColour (juce::Slider::trackColourId);
                slider->removeColour (juce::Slider::backgroundColourId);
                label->setText (base + ":", juce::dontSendNotification);
            }
            else
            {
                slider->setEnabled (false);
                slider->setColour (juce::Slider::thumbColourId, juce::Colour (0xff666666));
                slider->setColour (juce::Slider::trackColourId, juce::Colour (0xff555555));
                slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff222222));
                const juce::String axisName = axis == 0 ? "X" : axis == 1 ? "Y" : axis == 2 ? "Z" : "";
                label->setText (base + " [" + axisName + "]:", juce::dontSendNotification);
            }
        }
    }
}

//==============================================================================
void EffectsTabContent::timerCallback()
{
    const auto needed = isShowing() && !slots.isEmpty();
    const auto rate = needed ? pollHz : idlePollHz;
    if (getTimerInterval() != 1000 / rate)
        startTimerHz (rate);

    if (needed)
        pollModulation();
}

void EffectsTabContent::pollModulation()
{
    if (!targetTree.isValid())
        return;

    const auto uuid = targetTree[TreeKeys::uuid].toString();
    const bool object = isSpaceObject (targetTree);
    auto* engine = services.audioEngine;

    float position[3] = { (float) targetTree[TreeKeys::posX], (float) targetTree[TreeKeys::posY],
                          (float) targetTree[TreeKeys::posZ] };
    if (object && engine != nullptr)
    {
        float x = 0, y = 0, z = 0;
        if (engine->getModulatedPosition (uuid, x, y, z))
        {
            position[0] = x;
            position[1] = y;
            position[2] = z;
        }
    }

    const juce::ScopedValueSetter<bool> updating (isRebuilding, true);
    for (int s = 0; s < slots.size(); ++s)
    {
        for (auto* slider : slots.getUnchecked (s)->sliders)
        {
            const auto paramId = sliderProperty (*slider, EffectSlotComponent::paramIdProperty);
            const auto key = sliderProperty (*slider, EffectSlotComponent::slotUuidProperty) + ":" + paramId;

            if (engine != nullptr)
            {
                setActivity (*slider, EffectSlotComponent::lfoActiveProperty,
                             engine->getLfoModulation (uuid, juce::Identifier (key)));
                if (object)
                    setActivity (*slider, EffectSlotComponent::gravityActiveProperty,
                                 engine->getEffectGravityModulation (uuid, s, juce::Identifier (paramId)));
            }

            if (object && !slider->isEnabled())
            {
                const int axis = EffectParameterMenu::boundAxisFor (targetTree, key);
                if (juce::isPositiveAndBelow (axis, 3))
                    slider->setValue (slider->getMinimum() + (slider->getMaximum() - slider->getMinimum()) * position[axis],
                                      juce::dontSendNotification);
            }
        }
    }
}

//==============================================================================
void EffectsTabContent::openPluginEditor (const juce::String& slotUuid)
{
    if (!fxChainTree.isValid() || !targetTree.isValid())
        return;
    closePluginEditor();

    const auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid() || services.audioEngine == nullptr)
        return;

    auto* processor = services.audioEngine->findEffectProcessor (targetTree[TreeKeys::uuid].toString(),
                                                                 targetTree.hasType (TreeKeys::space), slotUuid);
    if (processor == nullptr)
        return;

    editorWindow = std::make_unique<PluginEditorWindow> (effectTree[TreeKeys::pluginName].toString(), *processor);
    editorSlotUuid = slotUuid;

    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    auto* window = editorWindow.get();
    editorWindow->onCloseRequested = [safeThis, window]
    {
        // Not inside the window's own button callback: the window goes on the next message.
        juce::MessageManager::callAsync (
            [safeThis, window]
            {
                if (safeThis != nullptr && safeThis->editorWindow.get() == window)
                    safeThis->closePluginEditor();
            });
    };
}

void EffectsTabContent::closePluginEditor()
{
    editorWindow.reset();
    editorSlotUuid.clear();
}

void EffectsTabContent::effectProcessorClosing (juce::AudioProcessor& processor)
{
    if (editorWindow != nullptr && &editorWindow->getProcessor() == &processor)
        closePluginEditor();
}

void EffectsTabContent::editExposedParameters (const juce::String& slotUuid)
{
    const auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid() || services.pluginManager == nullptr)
        return;

    const auto description = services.pluginManager->findDescription (effectTree[TreeKeys::pluginId].toString());
    if (description == nullptr)
        return;
    juce::String error;
    auto instance = createTemporaryInstance (*description, error);
    if (instance == nullptr)
        return;

    juce::Array<ExposedParamInfo> current;
    for (const auto& param : effectTree.getChildWithName (TreeKeys::exposedParams))
        if (param.hasType (TreeKeys::exposedParam))
            current.add ({ (int) param[TreeKeys::paramIndex], param[TreeKeys::paramName].toString(),
                           (float) param[TreeKeys::paramMin], (float) param[TreeKeys::paramMax],
                           (float) param[TreeKeys::paramDefault] });

    juce::Component::SafePointer<EffectsTabContent> safeThis (this);
    auto selector = std::make_unique<PluginParamSelector> (
        instance.get(),
        [safeThis, slotUuid] (const juce::Array<ExposedParamInfo>& params)
        {
            if (safeThis != nullptr)
                safeThis->updateExposedParams (slotUuid, params);
        },
        current);
    services.dialogs.showDialog (std::move (selector), "Edit Exposed Parameters");
}

void EffectsTabContent::updateExposedParams (const juce::String& slotUuid, const juce::Array<ExposedParamInfo>& params)
{
    if (params.isEmpty())
        return;
    // The effect as the chain holds it now; it may have been removed while the selector was open.
    auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid())
        return;

    if (auto* um = undo())
        um->beginNewTransaction (updateExposedName);
    const auto old = effectTree.getChildWithName (TreeKeys::exposedParams);
    if (old.isValid())
        effectTree.removeChild (old, undo());
    effectTree.appendChild (makeExposedParams (params), undo());

    cancelPendingUpdate();
    rebuildSlots();
}
