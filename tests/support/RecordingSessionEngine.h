#pragma once

#include "model/SessionAudioEngine.h"
#include "model/TreeKeys.h"

#include <functional>

// Stands in for the audio engine in session tests: records every call in order
// ("capture", "no space", "space <name>", "remove all") and can act on the
// document when asked for plug-in states, as the real engine does.
class RecordingSessionEngine final : public SessionAudioEngine
{
public:
    void captureAudioPluginStates() override
    {
        calls.add ("capture");

        if (onCapture)
            onCapture();
    }

    void setCurrentSpace (const juce::ValueTree& space) override
    {
        calls.add (space.isValid() ? "space " + space.getProperty (TreeKeys::name).toString() : juce::String ("no space"));
    }

    void removeAllObjects() override { calls.add ("remove all"); }

    juce::StringArray calls;
    std::function<void()> onCapture;
};
