#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// A plug-in instance with known behaviour, standing in for a hosted plug-in in
// tests. Its channel layout is chosen at construction; its processing is a
// function of the buffer it is given (by default a gain of its "Gain"
// parameter on every channel it owns). Like a hosted VST3 plug-in, it ignores
// a preparation at the rate and block size it reports while it is prepared,
// so only a release lets it take new settings. It writes to every channel of its own
// layout, as a real plug-in does, so a host that hands it too small a buffer
// shows up under the address sanitizer.
class FakePluginInstance : public juce::AudioPluginInstance
{
public:
    using Process = std::function<void (juce::AudioBuffer<float>&)>;

    // inputs and outputs: channels of its one input and one output bus (0 for no bus).
    // acceptsStereo: whether it agrees to a stereo in/out layout when asked.
    FakePluginInstance (int inputs, int outputs, bool acceptsStereo = false);
    ~FakePluginInstance() override;

    void setProcess (Process newProcess) { process = std::move (newProcess); }

    // Raised when the instance is destroyed; lets a test see that a refused
    // instance was not kept.
    void setDestructionFlag (bool* flag) { destroyed = flag; }

    // The rate and block size it runs at since its last preparation; 0 while
    // it is not prepared (before the first and after a release).
    double getRunningRate() const noexcept { return runningRate.load(); }
    int getRunningBlockSize() const noexcept { return runningBlockSize.load(); }
    // The rate it ran at when its state was last restored (0: not prepared then; -1: never restored).
    double getRateAtStateRestore() const noexcept { return rateAtStateRestore.load(); }

    int getResetCount() const noexcept { return resets.load(); }
    int getPrepareCount() const noexcept { return prepares.load(); }
    int getLastNumChannelsProcessed() const noexcept { return lastChannels.load(); }

    // juce::AudioPluginInstance
    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    static BusesProperties busesFor (int inputs, int outputs);

    const bool stereoAccepted;
    Process process;
    bool* destroyed = nullptr;
    std::atomic<int> resets{ 0 }, prepares{ 0 }, lastChannels{ 0 };
    std::atomic<double> runningRate{ 0.0 };
    std::atomic<int> runningBlockSize{ 0 };

protected:
    // For instances that restore a state of their own.
    void noteStateRestored() noexcept { rateAtStateRestore = runningRate.load(); }

private:
    std::atomic<double> rateAtStateRestore{ -1.0 };
};
