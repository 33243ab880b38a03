#include "audio/processors/SpaceObjectProcessor.h"

#include <cmath>

SpaceObjectProcessor::SpaceObjectProcessor (const ObjectSnapshot* objectSnapshot)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , snapshot (objectSnapshot)
{
}

SpaceObjectProcessor::~SpaceObjectProcessor() = default;

void SpaceObjectProcessor::updateFromObject() {}

bool SpaceObjectProcessor::isLooping() const { return true; }

double SpaceObjectProcessor::getTailLengthSeconds() const { return 0.0; }

bool SpaceObjectProcessor::acceptsMidi() const { return false; }

bool SpaceObjectProcessor::producesMidi() const { return false; }

bool SpaceObjectProcessor::hasEditor() const { return false; }

juce::AudioProcessorEditor* SpaceObjectProcessor::createEditor() { return nullptr; }

int SpaceObjectProcessor::getNumPrograms() { return 1; }

int SpaceObjectProcessor::getCurrentProgram() { return 0; }

void SpaceObjectProcessor::setCurrentProgram (int) {}

const juce::String SpaceObjectProcessor::getProgramName (int) { return {}; }

void SpaceObjectProcessor::changeProgramName (int, const juce::String&) {}

void SpaceObjectProcessor::getStateInformation (juce::MemoryBlock&) {}

void SpaceObjectProcessor::setStateInformation (const void*, int) {}

bool SpaceObjectProcessor::isUsableDeviceSetting (double sampleRate, int maximumBlockSize) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && maximumBlockSize > 0;
}
