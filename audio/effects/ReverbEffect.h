#pragma once

#include "audio/effects/BuiltInEffect.h"
#include "audio/effects/RoomReverb.h"

// A room reverb (JUCE's, computed by RoomReverb): room size, damping, and a mix that sets the wet
// level to the mix and the dry level to 1 - mix. Its parameter changes are
// smoothed inside the reverb.
class ReverbEffect : public BuiltInEffect
{
public:
    ReverbEffect();
    ~ReverbEffect() override;

    double getTailLengthSeconds() const override;

    void releaseResources() override;
    void setParameter (const juce::Identifier& key, float value) override;

    // Each clamped to 0..1 and applied at once.
    void setRoomSize (float value);
    void setDamping (float value);
    void setMix (float value);

    const juce::Reverb::Parameters& getParameters() const noexcept { return reverb.getParameters(); }

private:
    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& buffer) override;

    RoomReverb reverb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbEffect)
};
