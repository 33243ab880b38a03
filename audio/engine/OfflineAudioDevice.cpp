/*
 * Answers the questions an audio engine asks of its device from three values fixed at
 * construction. Opening, starting, stopping and closing change nothing, and start drops the
 * callback it is given, so no block is ever requested from here.
 */
#include "audio/engine/OfflineAudioDevice.h"

OfflineAudioDevice::OfflineAudioDevice (double sampleRate, int size, int numOutputs)
    : juce::AudioIODevice ("Offline", "Offline")
    , rate (sampleRate)
    , bufferSize (size)
    , outputs (numOutputs)
{
}

juce::StringArray OfflineAudioDevice::getOutputChannelNames()
{
    juce::StringArray names;

    // Channels count from 0 but names from 1: two outputs become "Output 1" and "Output 2".
    for (int c = 0; c < outputs; ++c)
        names.add ("Output " + juce::String (c + 1));

    return names;
}

juce::StringArray OfflineAudioDevice::getInputChannelNames() { return {}; }
juce::Array<double> OfflineAudioDevice::getAvailableSampleRates() { return { rate }; }
juce::Array<int> OfflineAudioDevice::getAvailableBufferSizes() { return { bufferSize }; }
int OfflineAudioDevice::getDefaultBufferSize() { return bufferSize; }

// An empty string is how JUCE reports success; the requested rate and size are ignored.
juce::String OfflineAudioDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int) { return {}; }

void OfflineAudioDevice::close() {}
bool OfflineAudioDevice::isOpen() { return true; }
void OfflineAudioDevice::start (juce::AudioIODeviceCallback*) {}
void OfflineAudioDevice::stop() {}
bool OfflineAudioDevice::isPlaying() { return false; }
juce::String OfflineAudioDevice::getLastError() { return {}; }
int OfflineAudioDevice::getCurrentBufferSizeSamples() { return bufferSize; }
double OfflineAudioDevice::getCurrentSampleRate() { return rate; }
int OfflineAudioDevice::getCurrentBitDepth() { return 32; }

juce::BigInteger OfflineAudioDevice::getActiveOutputChannels() const
{
    juce::BigInteger channels;
    // Sets one bit per output from bit 0 up, so two outputs give binary 11.
    channels.setRange (0, outputs, true);
    return channels;
}

juce::BigInteger OfflineAudioDevice::getActiveInputChannels() const { return {}; }
int OfflineAudioDevice::getOutputLatencyInSamples() { return 0; }
int OfflineAudioDevice::getInputLatencyInSamples() { return 0; }
