#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Base of the processors that the engine builds and owns itself: the sound
// engines, the spatialiser, the built-in effects, the effects chain and the
// master. None takes or makes MIDI, has an editor or keeps a state of its own;
// each has one unnamed program and, unless it says otherwise, no tail.
class InternalProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    using juce::AudioProcessor::processBlock;

protected:
    // A device rate or block size that a processor can be prepared for: a
    // processor given anything else stays unprepared and silent.
    static bool isUsableDeviceSetting (double sampleRate, int maximumBlockSize) noexcept
    {
        return std::isfinite (sampleRate) && sampleRate > 0.0 && maximumBlockSize > 0;
    }
};
