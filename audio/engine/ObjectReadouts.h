#pragma once

#include "audio/engine/EngineCore.h"
#include "audio/engine/EngineReadouts.h"

// What the user interface reads of the objects of the current Space: their
// modulated positions, levels, playheads, modulation amounts, grains and
// spectra. The audio thread publishes a set's values once per block into the
// set's atomics (publish); the getters run on the message thread, take no
// lock and return copies of what the last block published.
class ObjectReadouts
{
public:
    explicit ObjectReadouts (const EngineCore& core);

    // Audio thread: the set's position, gravity amounts and path phase of this block.
    static void publish (ObjectProcessors& set) noexcept;

    void getObjectFrames (std::vector<EngineReadouts::ObjectFrame>& frames) const;
    float getLfoModulation (const juce::String& uuid, const juce::Identifier& target) const;
    float getGravityModulation (const juce::String& uuid, const juce::Identifier& key) const;
    float getEffectGravityModulation (const juce::String& uuid, int slotIndex, const juce::Identifier& parameterId) const;
    bool getPathFollowPhase (const juce::String& uuid, float& phase) const;
    bool getModulatedPosition (const juce::String& uuid, float& x, float& y, float& z) const;
    bool getWaveformDisplayInfo (const juce::String& uuid, EngineReadouts::WaveformDisplayInfo& info) const;
    bool getSequencerDisplayInfo (const juce::String& uuid, EngineReadouts::SequencerDisplayInfo& info) const;
    bool getGranularDisplayInfo (const juce::String& uuid, EngineReadouts::GranularDisplayInfo& info) const;
    bool getSpectrumBands (const juce::String& uuid, float* bands) const;
    std::array<float, 4> getEncoderGains (const juce::String& uuid) const;

private:
    static void publishGravity (ObjectProcessors& set) noexcept;

    const EngineCore& core;

    JUCE_DECLARE_NON_COPYABLE (ObjectReadouts)
};
