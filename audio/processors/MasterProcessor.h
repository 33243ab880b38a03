#pragma once

#include "audio/processors/BrickWallLimiter.h"
#include "audio/processors/InternalProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The last stage before the device: a brick-wall limiter on the stereo mix
// with its ceiling at -1 dBFS and a release of 100 ms. Whatever would pass the
// ceiling is held at it from its first sample on; whatever stays below it
// passes exactly as it came, with no make-up gain and no shaping.
//
// A sample that is not a finite number (from a misbehaving plug-in, say) is
// taken as silence before the limiter: once inside, it would stay in the
// limiter's gain and silence the program for good.
class MasterProcessor : public InternalProcessor
{
public:
    static constexpr float thresholdDecibels = -1.0f;
    static constexpr float releaseMilliseconds = 100.0f;

    MasterProcessor();
    ~MasterProcessor() override;

    // Back to unity gain, as after preparing (for a new play of the transport).
    void reset() noexcept { limiter.reset(); }

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using InternalProcessor::processBlock;

private:
    BrickWallLimiter limiter;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterProcessor)
};
