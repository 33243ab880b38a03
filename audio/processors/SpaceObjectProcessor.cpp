#include "audio/processors/SpaceObjectProcessor.h"

#include <cmath>

SpaceObjectProcessor::SpaceObjectProcessor (const ObjectSnapshot* objectSnapshot)
    : InternalProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , snapshot (objectSnapshot)
{
}

SpaceObjectProcessor::~SpaceObjectProcessor() = default;

void SpaceObjectProcessor::updateFromObject() {}

bool SpaceObjectProcessor::isLooping() const { return true; }

