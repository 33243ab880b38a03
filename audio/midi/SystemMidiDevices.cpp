/*
 * Wraps JUCE's MIDI devices so that callers deal with ports and sinks. An open call hands the
 * opened JUCE object to a small wrapper that owns it, so destroying the wrapper releases the
 * device. Device lists are read from the system on every call, so a name listed earlier may no
 * longer open.
 */
#include "audio/midi/SystemMidiDevices.h"

namespace
{
class SystemInputPort final : public MidiInputPort
{
public:
    explicit SystemInputPort (std::unique_ptr<juce::MidiInput> openedInput)
        : input (std::move (openedInput))
    {
    }

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class SystemOutputSink final : public MidiOutputSink
{
public:
    explicit SystemOutputSink (std::unique_ptr<juce::MidiOutput> openedOutput)
        : output (std::move (openedOutput))
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::getAvailableInputs() { return juce::MidiInput::getAvailableDevices(); }

// The port comes back stopped: start must be called before messages arrive. JUCE keeps the pointer
// to callback, so the callback must outlive the port.
std::unique_ptr<MidiInputPort> SystemMidiDevices::openInput (const juce::MidiDeviceInfo& device,
                                                             juce::MidiInputCallback& callback)
{
    if (auto input = juce::MidiInput::openDevice (device.identifier, &callback))
        return std::make_unique<SystemInputPort> (std::move (input));

    return nullptr;
}

juce::StringArray SystemMidiDevices::getOutputNames()
{
    juce::StringArray names;

    for (const auto& device : juce::MidiOutput::getAvailableDevices())
        names.add (device.name);

    return names;
}

std::unique_ptr<MidiOutputSink> SystemMidiDevices::openOutput (const juce::String& name)
{
    for (const auto& device : juce::MidiOutput::getAvailableDevices())
    {
        if (device.name != name)
            continue;

        // The first device with the name decides: if it fails to open, later devices of the same
        // name are not tried.
        if (auto output = juce::MidiOutput::openDevice (device.identifier))
            return std::make_unique<SystemOutputSink> (std::move (output));

        return nullptr;
    }

    return nullptr;
}
