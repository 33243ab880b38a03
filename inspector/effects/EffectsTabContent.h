#pragma once

#include "inspector/effects/EffectParameterMenu.h"
#include "inspector/effects/EffectSlotComponent.h"
#include "inspector/effects/EffectsTabServices.h"
#include "inspector/effects/SelectableParam.h"
#include "inspector/effects/PluginEditorOwner.h"
#include "model/EffectChainEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The page under the inspector's "Effects" tab. It edits one effects chain:
// the `fxChain` of a sound object or of the current Space. One slot per
// effect; effects and hosted plug-ins are added, removed, moved and switched
// on and off, every edit a change of the document through the undo manager
// (EffectChainEdits makes them). Tree changes rebuild the slots later, on the
// message loop, never inside a click or a tree notification. A 30 Hz poll
// shows which parameters LFOs and gravity move and moves the sliders of
// axis-bound parameters (EffectSlotIndicators).
//
// A plug-in's editor window (kept by PluginEditorOwner) never outlives the
// processor it edits: it closes when the engine is about to destroy that
// processor, when its effect leaves the chain, when the tab is given another
// target, and with the tab.
class EffectsTabContent final
    : public juce::Component
    , public juce::ValueTree::Listener
    , public juce::Button::Listener
    , public juce::Slider::Listener
    , private juce::Timer
    , private juce::AsyncUpdater
{
public:
    static constexpr int pollHz = 30;
    // While the tab is hidden or has no slots nothing moves on it.
    static constexpr int idlePollHz = 4;

    explicit EffectsTabContent (EffectsTabServices services);
    ~EffectsTabContent() override;

    // Shows the chain of a `spaceObject` or `space` node (an invalid tree shows nothing).
    void setTargetTree (const juce::ValueTree& target);
    void clearTarget();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    // A drag of a parameter slider, or a value typed into its box, begins an
    // undo step of its own, as the inspector's sliders do.
    void sliderDragStarted (juce::Slider* slider) override;

    // The plug-in browser, as the add menu's "VST/AU Plugin..." opens it.
    void showPluginBrowser();
    // Asks for the chosen plug-in's parameters, then adds it; null does nothing.
    void onPluginChosen (const juce::PluginDescription* description);
    void handleAddEffectMenuResult (int itemId);
    void openPluginEditor (const juce::String& slotUuid);
    void editExposedParameters (const juce::String& slotUuid);
    void closePluginEditor();
    // One round of the modulation poll (the timer runs it 30 times a second).
    void pollModulation();

    juce::ValueTree getTargetTree() const { return targetTree; }
    juce::ValueTree getChainTree() const { return chain.getChain(); }
    int getNumSlots() const noexcept { return slots.size(); }
    EffectSlotComponent* getSlot (int index) const noexcept { return slots[index]; }
    juce::Button& getAddEffectButton() noexcept { return addEffectButton; }
    PluginEditorWindow* getEditorWindow() const noexcept { return pluginEditor.getWindow(); }
    juce::String getEditorSlotUuid() const { return pluginEditor.getSlotUuid(); }

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;

    void rebuildSlots();
    void addBuiltInEffect (EffectType type);
    void addPluginEffect (const juce::PluginDescription& description, const juce::Array<ExposedParamInfo>& params);
    void updateExposedParams (const juce::String& slotUuid, const juce::Array<ExposedParamInfo>& params);
    void showAddMenu();
    void showParameterMenu (juce::Slider& slider, const juce::String& slotUuid, const juce::String& paramId);
    void handleParameterMenuResult (const EffectParameterMenu::Context& context, juce::Component* slider, int itemId);
    void refreshAxisBindingState();
    void refreshAxisBindingStateLater();
    void handleSlotButton (int slotIndex, juce::Button* button);

    EffectSlotComponent* findSlot (const juce::String& slotUuid) const;
    void updateSlotControl (const juce::String& slotUuid, const juce::String& paramId, float value);
    void updateSlotToggle (const juce::String& slotUuid, bool enabled);
    // Closes the editor when its effect has left the chain.
    void closeEditorOfRemovedEffect();
    std::unique_ptr<juce::AudioPluginInstance> createTemporaryInstance (const juce::PluginDescription& description,
                                                                        juce::String& error) const;
    juce::UndoManager* undo() const;

    EffectsTabServices services;
    // The tree this tab listens to; the chain editor keeps the same target.
    juce::ValueTree targetTree;
    EffectChainEdits chain;
    juce::TextButton addEffectButton{ "Add Effect" };
    juce::OwnedArray<EffectSlotComponent> slots;
    bool isRebuilding = false;
    PluginEditorOwner pluginEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsTabContent)
};
