#include "app/DesktopRecordingPresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

void DesktopRecordingPresenter::showRecordingError (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, errorTitle, message);
}

juce::StringArray DesktopRecordingPresenter::revealCommandFor (const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return {};

    return { "xdg-open", folder.getFullPathName() };
}

void DesktopRecordingPresenter::revealFolder (const juce::File& folder)
{
    const auto command = revealCommandFor (folder);
    if (command.isEmpty())
        return;

    // The browser outlives this call; the process object only starts it.
    juce::ChildProcess opener;
    opener.start (command, 0);
}
