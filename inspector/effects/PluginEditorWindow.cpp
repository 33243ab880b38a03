#include "inspector/effects/PluginEditorWindow.h"

PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::AudioProcessor& editedProcessor)
    : juce::DocumentWindow (title, juce::Colour (0xff2d2d2d), juce::DocumentWindow::closeButton, true)
    , processor (editedProcessor)
{
    juce::AudioProcessorEditor* editor = processor.hasEditor() ? processor.createEditorIfNeeded() : nullptr;
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (processor);
    const int editorWidth = editor->getWidth();
    const int editorHeight = editor->getHeight();

    setUsingNativeTitleBar (true);
    setContentOwned (editor, true);
    setResizable (editor->isResizable(), false);

    if (getWidth() < smallestUsableSide || getHeight() < smallestUsableSide)
    {
        const auto size = sizeFor (editorWidth, editorHeight);
        centreWithSize (size.x, size.y);
    }
    else
    {
        centreWithSize (getWidth(), getHeight());
    }
    setVisible (true);
    toFront (true);
}

PluginEditorWindow::~PluginEditorWindow()
{
    // The editor goes first, while the processor it edits is certainly there.
    clearContentComponent();
}

juce::Point<int> PluginEditorWindow::sizeFor (int editorWidth, int editorHeight)
{
    if (editorWidth >= smallestUsableSide && editorHeight >= smallestUsableSide)
        return { editorWidth, editorHeight };
    return { juce::jmax (editorWidth, minimumSize.x), juce::jmax (editorHeight, minimumSize.y) };
}

void PluginEditorWindow::closeButtonPressed()
{
    setVisible (false);
    if (onCloseRequested)
        onCloseRequested();
}
