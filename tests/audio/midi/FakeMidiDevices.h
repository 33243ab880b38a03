/*
 * Stands in for MIDI hardware behind MidiDeviceAccess. The access object, its input ports and its
 * output sinks share one State through a shared_ptr, so a test that keeps its own pointer can
 * change the device lists at any time and still read the results after the engine is gone. Ports
 * count themselves in and out of the State, and sinks append to its message lists. The State has
 * no lock, so use it from one thread.
 */
#pragma once

#include "audio/midi/MidiDeviceAccess.h"

#include <map>
#include <memory>
#include <vector>

// MIDI devices for tests: a chosen list of inputs (some may refuse to open)
// and outputs that record what is sent to them. The test keeps the state;
// the engine owns the access object.
class FakeMidiDevices final : public MidiDeviceAccess
{
public:
    struct State
    {
        juce::Array<juce::MidiDeviceInfo> inputs;
        // Holds identifiers, not display names, because openInput compares with device.identifier.
        juce::StringArray inputsThatFail;
        int inputsOpen = 0;
        int inputsRunning = 0;

        juce::StringArray outputs;
        // Every message sent, by output name.
        std::map<juce::String, std::vector<juce::MidiMessage>> sent;
        // Goes up with each successful openOutput and never down, so it tells a reused output from
        // a reopened one.
        int outputOpenings = 0;
    };

    explicit FakeMidiDevices (std::shared_ptr<State> sharedState)
        : state (std::move (sharedState))
    {
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return state->inputs; }

    std::unique_ptr<MidiInputPort> openInput (const juce::MidiDeviceInfo& device, juce::MidiInputCallback&) override
    {
        if (state->inputsThatFail.contains (device.identifier))
            return nullptr;

        return std::make_unique<Port> (state);
    }

    juce::StringArray getOutputNames() override { return state->outputs; }

    std::unique_ptr<MidiOutputSink> openOutput (const juce::String& name) override
    {
        if (!state->outputs.contains (name))
            return nullptr;

        ++state->outputOpenings;
        return std::make_unique<Sink> (state, name);
    }

private:
    struct Port final : MidiInputPort
    {
        explicit Port (std::shared_ptr<State> s)
            : state (std::move (s))
        {
            ++state->inputsOpen;
        }

        ~Port() override
        {
            // Stopping first takes a port destroyed while running out of inputsRunning too.
            stop();
            --state->inputsOpen;
        }

        void start() override
        {
            // Counting only a change of state keeps the total right when start is called twice.
            if (!running)
                ++state->inputsRunning;
            running = true;
        }

        void stop() override
        {
            if (running)
                --state->inputsRunning;
            running = false;
        }

        std::shared_ptr<State> state;
        bool running = false;
    };

    struct Sink final : MidiOutputSink
    {
        Sink (std::shared_ptr<State> s, juce::String deviceName)
            : state (std::move (s))
            , name (std::move (deviceName))
        {
        }

        void sendMessageNow (const juce::MidiMessage& message) override { state->sent[name].push_back (message); }

        std::shared_ptr<State> state;
        juce::String name;
    };

    std::shared_ptr<State> state;
};
