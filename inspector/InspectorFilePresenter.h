#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// Asks the user for one file. The inspector goes through this so that tests
// can answer for the user; the native presenter opens the system's chooser.
class InspectorFilePresenter
{
public:
    // Each kind has one pending chooser; a new request of that kind replaces
    // (and closes) the previous one.
    enum class Kind
    {
        soundFile,
        sequencerSample,
        grainSample,
        backgroundImage
    };

    virtual ~InspectorFilePresenter() = default;

    // Calls onChosen later with the chosen file, or not at all when cancelled.
    virtual void chooseFile (Kind kind, const juce::String& title, const juce::String& patterns,
                             std::function<void (const juce::File&)> onChosen) = 0;

    // Tells the user why a chosen file was not taken.
    virtual void showFileProblem (const juce::String& title, const juce::String& message) = 0;
};
