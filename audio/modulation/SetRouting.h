#pragma once

#include "audio/effects/ChainLayout.h"
#include "audio/modulation/ModulationOscillator.h"

#include <array>
#include <memory>
#include <vector>

// What modulates what inside one object's processor set: its oscillators in
// ascending order of their targets, each effect oscillator's chain child, the
// axis bindings of effect parameters, and the chain's layout. Built on the
// message thread from the object's tree and never changed afterwards: the
// engine swaps a new one in under its lock when the structure changes, and
// oscillators whose target is unchanged are carried over with their state.
class SetRouting
{
public:
    struct OscillatorRoute
    {
        std::shared_ptr<ModulationOscillator> oscillator;
        int effectChild = -1; // effect targets: the chain child of the slot, or -1
    };

    struct EffectAxisBinding
    {
        int axis = 0;
        int effectChild = -1;
        EffectParameters::SlotParameter parameter;
    };

    // previous may be null. Oscillators new to this routing are set up from
    // their node and, when sampleRate is above 0, prepared at that rate.
    static std::unique_ptr<SetRouting> build (const juce::ValueTree& objectNode, const SetRouting* previous, double sampleRate);

    // Republishes every oscillator's settings from the tree (the last `lfo`
    // child with a target wins, as when the set was built).
    void publishOscillatorSettings (const juce::ValueTree& objectNode) const;

    // The oscillator stored under the target, or null.
    ModulationOscillator* findOscillator (const juce::String& target) const noexcept;

    std::vector<OscillatorRoute> oscillators;
    std::vector<EffectAxisBinding> effectAxisBindings;
    ChainLayout layout;
    // Per chain child j below 8 and parameter index q below 32: the route of
    // the oscillator targeting that parameter, or -1.
    std::array<std::array<int, EffectParameters::indicesPerSlot>, EffectParameters::modulatedSlots> oscillatorFor;
};
