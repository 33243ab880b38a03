#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// Offline rendering in blocks, the way a device callback would drive a processor.
namespace OfflineRender
{
// The rates and block sizes that rendering tests sweep.
const std::vector<double>& sampleRates();   // 44.1, 48 and 96 kHz
const std::vector<int>& blockSizes();       // 1, odd sizes, 512, 1024

using BlockFunction = std::function<void (juce::AudioBuffer<float>& block, int startSample)>;

// Renders numSamples in blocks of blockSize (the last one may be shorter). Each
// block is a buffer of numChannels holding the matching part of input (or
// silence), handed to process to be changed in place, then appended to the result.
juce::AudioBuffer<float> renderInBlocks (int numChannels, int numSamples, int blockSize, const BlockFunction& process,
                                         const juce::AudioBuffer<float>* input = nullptr);

// Prepares the processor for the rate and block size, then renders it with an empty MIDI buffer.
juce::AudioBuffer<float> renderProcessor (juce::AudioProcessor& processor, double sampleRate, int blockSize, int numSamples,
                                          int numChannels = 2, const juce::AudioBuffer<float>* input = nullptr);

// Seconds to samples at a rate, rounded to the nearest sample.
int samplesFor (double seconds, double sampleRate);
} // namespace OfflineRender
