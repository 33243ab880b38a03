#pragma once

#include "audio/effects/EffectParameters.h"
#include "audio/modulation/LFO.h"
#include "audio/engine/RenderValues.h"
#include "model/LatestValue.h"

#include <atomic>

// One LFO of an object together with what it modulates. The target text is
// parsed once on the message thread; the settings the user edits reach the
// audio thread through a wait-free hand-over and are applied at the start of
// the next block, so editing an LFO never blocks the audio.
class ModulationOscillator
{
public:
    enum class TargetKind
    {
        none,      // advances but modulates nothing
        position,  // posX, posY or posZ
        parameter, // one of the object's modulatable parameters
        effect     // an effect slot's parameter ("slot:parameter")
    };

    explicit ModulationOscillator (const juce::String& targetText);

    const juce::String target;
    TargetKind kind = TargetKind::none;
    int axis = -1;      // position: 0 X, 1 Y, 2 Z
    int parameter = -1; // parameter: a SnapshotParameter index
    EffectParameters::SlotParameter effect;

    // Message thread.
    void publishSettings (LfoSettings settings) noexcept;
    void prepare (double sampleRate);
    // Sets the oscillator up at once (before the audio thread can see it).
    void applySettingsNow (const LfoSettings& settings);

    // Audio thread (or under the engine lock while no device runs).
    float advance (int numSamples) noexcept;
    void reset() noexcept { lfo.reset(); }
    float getOutput() const noexcept { return lfo.getOutput(); }

    // Any thread: the waveform value of the last block, before depth and offset.
    float getShownValue() const noexcept { return shownValue.load (std::memory_order_relaxed); }

private:
    void apply (const LfoSettings& settings) noexcept;

    LFO lfo;
    LatestValue<LfoSettings> settings;
    uint32_t nextVersion = 1;
    uint32_t appliedVersion = 0;
    std::atomic<float> shownValue{ 0.0f };

    JUCE_DECLARE_NON_COPYABLE (ModulationOscillator)
};
