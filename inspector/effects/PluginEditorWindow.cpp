#include "inspector/effects/PluginEditorWindow.h"

#include "app/KivrenLookAndFeel.h"

PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::AudioProcessor& editedProcessor)
    : juce::DocumentWindow (title, juce::Colour (KivrenLookAndFeel::panelBackground), juce::DocumentWindow::closeButton, true)
    , processor (editedProcessor)
{
    juce::AudioProcessorEditor* editor = processor.hasEditor() ? processor.createEditorIfNeeded() : nullptr;
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (processor);
    const int editorWidth = editor->getWidth();
    const int editorHeight = editor->getHeight();

    setUsingNativeTitleBar (true);
    // The editor floats above the main window: a musician turns the plug-in's
    // knobs and the inspector's sliders side by side, and a click in the main
    // window must not bury the editor behind it. Dialogs and alerts opened
    // while it is up float above it in turn.
    setAlwaysOnTop (true);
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
