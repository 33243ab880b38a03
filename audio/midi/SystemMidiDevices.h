/*
 * Inputs are opened by device info and outputs by name; either way the caller owns the result,
 * which is null when opening fails.
 */
#pragma once

#include "audio/midi/MidiDeviceAccess.h"

// The machine's real MIDI inputs and outputs, through JUCE.
class SystemMidiDevices final : public MidiDeviceAccess
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::MidiDeviceInfo& device, juce::MidiInputCallback& callback) override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiOutputSink> openOutput (const juce::String& name) override;
};
