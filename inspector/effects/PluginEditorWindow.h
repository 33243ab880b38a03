#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The window showing a hosted plug-in's own editor (or the generic parameter
// editor when it has none). Its owner keeps it and deletes it: the close
// button only asks the owner to, through onCloseRequested. Deleting the window
// deletes the editor, which lets go of the processor; so the owner deletes it
// before the processor goes.
class PluginEditorWindow final : public juce::DocumentWindow
{
public:
    // Editors smaller than this in either direction get minimumSize instead.
    static constexpr int smallestUsableSide = 100;
    static inline const juce::Point<int> minimumSize{ 600, 400 };

    PluginEditorWindow (const juce::String& title, juce::AudioProcessor& processor);
    ~PluginEditorWindow() override;

    void closeButtonPressed() override;

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }

    // The window size for an editor of this size.
    static juce::Point<int> sizeFor (int editorWidth, int editorHeight);

    std::function<void()> onCloseRequested;

private:
    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};
