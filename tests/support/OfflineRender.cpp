/*
 * Drives a block function or a whole processor over a fixed number of samples and gathers the
 * result in one buffer. renderProcessor prepares the processor and then leaves the slicing to
 * renderInBlocks, which feeds each block and collects what comes back. The processor is not
 * released afterwards, so it stays prepared.
 */
#include "support/OfflineRender.h"

#include <cmath>

namespace OfflineRender
{
const std::vector<double>& sampleRates()
{
    static const std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
    return rates;
}

const std::vector<int>& blockSizes()
{
    static const std::vector<int> sizes { 1, 7, 64, 333, 512, 1024 };
    return sizes;
}

juce::AudioBuffer<float> renderInBlocks (int numChannels, int numSamples, int blockSize, const BlockFunction& process,
                                         const juce::AudioBuffer<float>* input)
{
    juce::AudioBuffer<float> output (numChannels, numSamples);
    output.clear();
    juce::AudioBuffer<float> scratch (numChannels, blockSize);

    // blockSize must be above 0 or start never advances. 1000 samples in blocks of 333 give starts
    // 0, 333, 666 and 999, the last block holding 1 sample.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, numSamples - start);
        // Refers to scratch's memory without copying, so it must be cleared or the previous
        // block's output would leak in.
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), numChannels, length);
        block.clear();

        if (input != nullptr)
            for (int channel = 0; channel < juce::jmin (numChannels, input->getNumChannels()); ++channel)
            {
                // An input shorter than the render is followed by silence: with 500 samples and
                // blocks of 333, the second block gets 167 and the third, at -166, gets 0.
                const int available = juce::jlimit (0, length, input->getNumSamples() - start);
                if (available > 0)
                    block.copyFrom (channel, 0, *input, channel, start, available);
            }

        process (block, start);

        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }
    return output;
}

juce::AudioBuffer<float> renderProcessor (juce::AudioProcessor& processor, double sampleRate, int blockSize, int numSamples,
                                          int numChannels, const juce::AudioBuffer<float>* input)
{
    // prepareToPlay does not itself update what getSampleRate() and getBlockSize() report, so this
    // comes first.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    return renderInBlocks (
        numChannels, numSamples, blockSize,
        [&] (juce::AudioBuffer<float>& block, int) { processor.processBlock (block, midi); }, input);
}

// For example, 0.001 s at 44100 is 44.1, which gives 44.
int samplesFor (double seconds, double sampleRate) { return (int) std::lround (seconds * sampleRate); }
} // namespace OfflineRender
