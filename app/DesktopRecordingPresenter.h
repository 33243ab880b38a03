#pragma once

#include "app/RecordingPresenter.h"

// The warning box and the desktop's file browser. The browser is started as
// "xdg-open <folder>" from an argument list, never through a shell, so no
// character of a folder name is ever read as a command; a folder that does
// not exist is not opened at all.
class DesktopRecordingPresenter final : public RecordingPresenter
{
public:
    void showRecordingError (const juce::String& message) override;
    void revealFolder (const juce::File& folder) override;

    // The command that opens the folder; empty when it must not be opened.
    static juce::StringArray revealCommandFor (const juce::File& folder);
};
