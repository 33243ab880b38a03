#pragma once

#include "inspector/effects/EffectSlotComponent.h"
#include "model/EffectChainEdits.h"

class AudioEngine;

// What the effects tab's sliders show beside their values: the axis of the
// object a parameter is bound to, and which parameters LFOs and gravity move
// right now. Sliders change without notifying their listeners.
class EffectSlotIndicators final
{
public:
    // For an object's chain: a slider bound to an axis is greyed out and its
    // label names the axis; the others are enabled and, once let go of an
    // axis, show the value stored instead of where the axis last put them.
    static void showAxisBindings (const juce::OwnedArray<EffectSlotComponent>& slots, const juce::ValueTree& targetTree,
                                  const EffectChainEdits& chain);
    // One round of the modulation poll: marks the sliders LFOs and (for an
    // object) gravity move, and moves axis-bound sliders to the object's
    // modulated position. Without an engine only the bound sliders move.
    static void showModulation (const juce::OwnedArray<EffectSlotComponent>& slots, const juce::ValueTree& targetTree,
                                AudioEngine* engine);
};
