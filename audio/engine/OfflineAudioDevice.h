#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// An audio device that plays nowhere: it reports a fixed rate, buffer size
// and output count, and the caller drives the callback itself. The offline
// renderer and the engine tests use it to run the engine without a sound card.
class OfflineAudioDevice : public juce::AudioIODevice
{
public:
    OfflineAudioDevice (double sampleRate, int bufferSize, int numOutputs = 2);

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

private:
    double rate;
    int bufferSize;
    int outputs;
};
