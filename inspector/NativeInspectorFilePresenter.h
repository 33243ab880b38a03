#pragma once

#include "inspector/InspectorFilePresenter.h"

// Opens the system's file chooser, one pending chooser per kind of file.
class NativeInspectorFilePresenter : public InspectorFilePresenter
{
public:
    void chooseFile (Kind kind, const juce::String& title, const juce::String& patterns,
                     std::function<void (const juce::File&)> onChosen) override;
    void showFileProblem (const juce::String& title, const juce::String& message) override;

private:
    std::array<std::unique_ptr<juce::FileChooser>, 4> pending;
};
