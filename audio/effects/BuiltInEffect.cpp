#include "audio/effects/BuiltInEffect.h"

#include <cmath>

BuiltInEffect::BuiltInEffect()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

BuiltInEffect::~BuiltInEffect() = default;

bool BuiltInEffect::acceptsMidi() const { return false; }

bool BuiltInEffect::producesMidi() const { return false; }

bool BuiltInEffect::hasEditor() const { return false; }

juce::AudioProcessorEditor* BuiltInEffect::createEditor() { return nullptr; }

int BuiltInEffect::getNumPrograms() { return 1; }

int BuiltInEffect::getCurrentProgram() { return 0; }

void BuiltInEffect::setCurrentProgram (int) {}

const juce::String BuiltInEffect::getProgramName (int) { return {}; }

void BuiltInEffect::changeProgramName (int, const juce::String&) {}

void BuiltInEffect::getStateInformation (juce::MemoryBlock&) {}

void BuiltInEffect::setStateInformation (const void*, int) {}

bool BuiltInEffect::isUsableDeviceSetting (double sampleRate, int maximumBlockSize) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && maximumBlockSize > 0;
}
