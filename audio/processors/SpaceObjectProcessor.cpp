/*
 * Gives the sound engines their common way of taking in audio: a decoded buffer or a file ends up
 * in the derived engine's setSharedAudio, and a failed read travels the same path as an empty
 * buffer.
 */
#include "audio/processors/SpaceObjectProcessor.h"

#include "audio/processors/AudioFileDecoder.h"

SpaceObjectProcessor::SpaceObjectProcessor (const ObjectSnapshot* objectSnapshot)
    : InternalProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , snapshot (objectSnapshot)
{
}

SpaceObjectProcessor::~SpaceObjectProcessor() = default;

void SpaceObjectProcessor::updateFromObject() {}

bool SpaceObjectProcessor::isLooping() const { return true; }

void SpaceObjectProcessor::setAudio (juce::AudioBuffer<float>&& decoded, double fileSampleRate)
{
    setSharedAudio (std::make_shared<const juce::AudioBuffer<float>> (std::move (decoded)), fileSampleRate);
}

const SpaceObjectProcessor::SharedAudio& SpaceObjectProcessor::noAudio()
{
    // Built once, on the first call, so the returned reference stays valid between calls.
    static const SharedAudio empty = std::make_shared<const juce::AudioBuffer<float>>();
    return empty;
}

bool SpaceObjectProcessor::loadFile (const juce::File& file)
{
    juce::AudioBuffer<float> decoded;
    double fileSampleRate = 0.0;

    if (AudioFileDecoder().decode (file, decoded, fileSampleRate))
    {
        setAudio (std::move (decoded), fileSampleRate);
        return true;
    }

    setAudio ({}, 0.0);
    setWaveform ({});
    return false;
}

void SpaceObjectProcessor::setWaveform (std::vector<float> newWaveform)
{
    waveform = std::move (newWaveform);
    // Goes up even when the new overview equals the old one, and wraps to 0 after 4294967295, so
    // compare counts for inequality, not order.
    ++waveformChanges;
}
