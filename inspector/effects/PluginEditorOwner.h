#pragma once

#include "audio/engine/AudioEngine.h"
#include "inspector/effects/PluginEditorWindow.h"

#include <memory>

// Keeps the one plug-in editor window the effects tab has open, and sees that
// it never outlives the processor it edits: it closes when the engine is about
// to destroy that processor, when asked to (its effect left the chain, the tab
// was given another target), with its own close button, and with this owner.
class PluginEditorOwner final : private AudioEngine::EffectProcessorListener
{
public:
    // Without an engine nothing tells it of closing processors.
    explicit PluginEditorOwner (AudioEngine* audioEngine);
    ~PluginEditorOwner() override;

    // Shows the processor's editor for the effect slot, closing any other first.
    void open (const juce::String& title, juce::AudioProcessor& processor, const juce::String& slotUuid);
    void close();

    PluginEditorWindow* getWindow() const noexcept { return window.get(); }
    // The slot whose editor is open; empty when none is.
    juce::String getSlotUuid() const { return slotUuid; }

private:
    void effectProcessorClosing (juce::AudioProcessor& processor) override;

    AudioEngine* audioEngine;
    std::unique_ptr<PluginEditorWindow> window;
    juce::String slotUuid;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginEditorOwner)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorOwner)
};
