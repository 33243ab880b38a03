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
    juce::dsp::Limiter<float> limiter;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterProcessor)
};
