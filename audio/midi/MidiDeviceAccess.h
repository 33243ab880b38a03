#pragma once

#include "audio/midi/MidiInputPort.h"
#include "audio/midi/MidiOutputSink.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The MIDI devices of the machine, as MidiEngine sees them. The program uses
// SystemMidiDevices; tests give their own list and ports. Message thread only.
class MidiDeviceAccess
{
public:
    virtual ~MidiDeviceAccess() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    // Null when the input cannot be opened.
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::MidiDeviceInfo& device, juce::MidiInputCallback& callback) = 0;

    // Output device names, in the system's order.
    virtual juce::StringArray getOutputNames() = 0;
    // Opens the first output with that name; null when there is none or it cannot be opened.
    virtual std::unique_ptr<MidiOutputSink> openOutput (const juce::String& name) = 0;
};
