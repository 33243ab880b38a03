#pragma once

#include "audio/processors/InternalProcessor.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The last stage before the device: a brick-wall limiter on the stereo mix
// (threshold -1 dB, release 100 ms) that ends by clipping every sample to
// -1..1, so the output never exceeds full scale.
//
// A sample that is not a finite number (from a misbehaving plug-in, say) is
// taken as silence before the limiter: once inside, it would stay in the
// limiter's level detector and silence the program for good.
//
// A level detector at rest hears the first loud block as far quieter than it
// is and lets it through at full gain, a click at every start. So for the
// first few milliseconds of sound after a start, each block first runs
// through the limiter unheard, repeated to a few milliseconds' worth, and is
// then limited by a detector that knows it.
class MasterProcessor : public InternalProcessor
{
public:
    static constexpr float thresholdDecibels = -1.0f;
    static constexpr float releaseMilliseconds = 100.0f;

    MasterProcessor();
    ~MasterProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using InternalProcessor::processBlock;

private:
    void warmUpOn (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    juce::dsp::Limiter<float> limiter;
    juce::AudioBuffer<float> warmUpBuffer;
    double preparedRate = 44100.0;
    bool prepared = false;
    bool atRest = true;
    int warmUpSamplesLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterProcessor)
};
