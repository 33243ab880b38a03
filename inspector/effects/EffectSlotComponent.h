#pragma once

#include "inspector/effects/EffectIconButton.h"
#include "inspector/widgets/RightClickableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One effect of the chain in the effects tab: a header with the effect's name,
// an "On" switch and up, down and delete icons, then one labelled slider per
// parameter; a hosted plug-in also gets icons to open its editor and to choose
// its exposed parameters, and a warning when the plug-in is not known. Built
// from the effect node in one go; its controls report to the tab's listeners.
class EffectSlotComponent final : public juce::Component
{
public:
    // Component properties of every parameter slider.
    static const juce::Identifier slotUuidProperty; // the effect's `fxSlotUuid`
    static const juce::Identifier paramIdProperty;  // the parameter key, or "pluginParam_" n
    static const juce::Identifier lfoActiveProperty;
    static const juce::Identifier gravityActiveProperty;

    // knownPlugins may be null (no plug-in hosting): every plug-in then counts as not found.
    EffectSlotComponent (const juce::ValueTree& effectTree, const juce::KnownPluginList* knownPlugins,
                         juce::Button::Listener& buttonListener, juce::Slider::Listener& sliderListener,
                         juce::MouseListener& mouseListener);
    ~EffectSlotComponent() override;

    void resized() override;

    // The height this slot needs in the tab.
    int getPreferredHeight() const;

    juce::String getEffectUuid() const { return effectUuid; }
    int getEffectType() const noexcept { return effectType; }

    juce::Label nameLabel;
    juce::ToggleButton enableToggle{ "On" };
    EffectIconButton deleteButton{ "delete", EffectIconKind::Delete };
    EffectIconButton upButton{ "up", EffectIconKind::Up };
    EffectIconButton downButton{ "down", EffectIconKind::Down };
    juce::OwnedArray<RightClickableSlider> sliders;
    juce::OwnedArray<juce::Label> sliderLabels;
    std::unique_ptr<EffectIconButton> openEditorButton;
    std::unique_ptr<EffectIconButton> editParamsButton;
    std::unique_ptr<juce::Label> notFoundLabel;

private:
    void addParameterSlider (const juce::ValueTree& effectTree, const juce::Identifier& id, const juce::String& name, double min,
                             double max, double defaultValue, const juce::String& suffix, juce::Slider::Listener& sliderListener,
                             juce::MouseListener& mouseListener);
    void addPluginParts (const juce::ValueTree& effectTree, const juce::KnownPluginList* knownPlugins,
                         juce::Button::Listener& buttonListener, juce::Slider::Listener& sliderListener,
                         juce::MouseListener& mouseListener);

    juce::String effectUuid;
    int effectType = 0;
    juce::MouseListener* registeredMouseListener = nullptr;

    static constexpr int headerHeight = 28;
    static constexpr int rowHeight = 28;
    static constexpr int labelWidth = 80;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectSlotComponent)
};
