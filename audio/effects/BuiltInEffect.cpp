#include "audio/effects/BuiltInEffect.h"

#include <cmath>

BuiltInEffect::BuiltInEffect()
    : InternalProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

BuiltInEffect::~BuiltInEffect() = default;

