/*
 * Opens an asynchronous dialog for picking one file and reports problems in a warning box that
 * does not block.
 */
#include "inspector/NativeInspectorFilePresenter.h"

void NativeInspectorFilePresenter::chooseFile (Kind kind, const juce::String& title, const juce::String& patterns,
                                               std::function<void (const juce::File&)> onChosen)
{
    // The chooser must outlive this call, since destroying it ends its dialog; a second request of
    // the same kind therefore replaces the first.
    auto& slot = pending[(size_t) kind];
    slot = std::make_unique<juce::FileChooser> (title, juce::File(), patterns, true);
    slot->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                       {
                           // A cancelled dialog yields an empty File, and then onChosen is not
                           // called.
                           const auto result = chooser.getResult();
                           if (result != juce::File() && onChosen)
                               onChosen (result);
                       });
}

void NativeInspectorFilePresenter::showFileProblem (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
