#pragma once

#include <juce_core/juce_core.h>

// What the recording flows show outside the window: the error box of a take
// that could not start, and the finished take's folder in the file browser.
// The program uses the desktop's own; tests record the calls.
class RecordingPresenter
{
public:
    virtual ~RecordingPresenter() = default;

    // An asynchronous warning box titled "Recording Error".
    virtual void showRecordingError (const juce::String& message) = 0;
    // Opens the folder in the desktop's file browser.
    virtual void revealFolder (const juce::File& folder) = 0;

    static constexpr const char* errorTitle = "Recording Error";
};
