/*
 * Holds one window and the uuid of its slot, which open sets and close clears together. It listens
 * to the engine for its whole life, so effectProcessorClosing can delete the window while the
 * processor still exists.
 */
#include "inspector/effects/PluginEditorOwner.h"

PluginEditorOwner::PluginEditorOwner (AudioEngine* engine)
    : audioEngine (engine)
{
    if (audioEngine != nullptr)
        audioEngine->addEffectProcessorListener (this);
}

PluginEditorOwner::~PluginEditorOwner()
{
    close();
    if (audioEngine != nullptr)
        audioEngine->removeEffectProcessorListener (this);
}

void PluginEditorOwner::open (const juce::String& title, juce::AudioProcessor& processor, const juce::String& uuid)
{
    close();
    window = std::make_unique<PluginEditorWindow> (title, processor);
    slotUuid = uuid;

    juce::WeakReference<PluginEditorOwner> weakThis (this);
    auto* shown = window.get();
    window->onCloseRequested = [weakThis, shown]
    {
        // Not inside the window's own button callback: the window goes on the next message.
        juce::MessageManager::callAsync (
            [weakThis, shown]
            {
                // The raw pointer is only compared, never followed: a close message left over from
                // an earlier window must not close one opened since.
                if (weakThis != nullptr && weakThis->window.get() == shown)
                    weakThis->close();
            });
    };
}

void PluginEditorOwner::close()
{
    window.reset();
    slotUuid.clear();
}

void PluginEditorOwner::effectProcessorClosing (juce::AudioProcessor& processor)
{
    if (window != nullptr && &window->getProcessor() == &processor)
        close();
}
