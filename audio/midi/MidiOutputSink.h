#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Where outgoing MIDI messages go: an open output device, or a stand-in in tests.
class MidiOutputSink
{
public:
    virtual ~MidiOutputSink() = default;

    // Sends at once; never waits for the device.
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};
