#include "audio/processors/WaveLooperProcessor.h"

#include "audio/processors/WaveformOverview.h"

#include <cmath>

WaveLooperProcessor::WaveLooperProcessor (const ObjectSnapshot* objectSnapshot)
    : SpaceObjectProcessor (objectSnapshot)
{
}

WaveLooperProcessor::~WaveLooperProcessor() = default;

const juce::String WaveLooperProcessor::getName() const { return "WaveLooperProcessor"; }

void WaveLooperProcessor::setBuffer (juce::AudioBuffer<float>&& decoded, double newFileSampleRate)
{
    setAudio (std::move (decoded), newFileSampleRate);
}

void WaveLooperProcessor::setSharedAudio (SharedAudio decoded, double newFileSampleRate)
{
    playing.store (false);
    fileBuffer = decoded != nullptr ? std::move (decoded) : noAudio();
    fileLength = fileBuffer->getNumChannels() > 0 ? fileBuffer->getNumSamples() : 0;
    fileSampleRate = std::isfinite (newFileSampleRate) && newFileSampleRate > 0.0 ? newFileSampleRate : 0.0;
    position = 0.0;
    playheadFraction.store (0.0f);
    rebuildWaveform();
}

void WaveLooperProcessor::setRate (double newRate)
{
    if (std::isfinite (newRate))
        rate.store (juce::jlimit (minimumRate, maximumRate, newRate));
}

void WaveLooperProcessor::setLoopStart (double fraction)
{
    if (std::isfinite (fraction))
        loopStart.store (juce::jlimit (0.0, 1.0, fraction));
}

void WaveLooperProcessor::setLoopEnd (double fraction)
{
    if (std::isfinite (fraction))
        loopEnd.store (juce::jlimit (0.0, 1.0, fraction));
}

void WaveLooperProcessor::setLooping (bool shouldLoop) { looping.store (shouldLoop); }

void WaveLooperProcessor::play()
{
    if (fileLength <= 0)
        return;

    const double lastSample = fileLength - 1;
    position = rate.load() >= 0.0 ? lastSample * loopStart.load() : lastSample;
    publishPlayhead();
    playing.store (true);
}

void WaveLooperProcessor::stop() { playing.store (false); }

void WaveLooperProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepared = isUsableDeviceSetting (sampleRate, maximumBlockSize);
    if (prepared)
        deviceSampleRate = sampleRate;
}

void WaveLooperProcessor::releaseResources() { prepared = false; }

void WaveLooperProcessor::publishPlayhead() noexcept
{
    const double span = juce::jmax (fileLength - 1, 1);
    playheadFraction.store ((float) juce::jlimit (0.0, 1.0, position / span));
}

void WaveLooperProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // 1. Silent unless prepared, loaded and playing; a rate near 0 holds the position.
    const double currentRate = rate.load();
    if (!prepared || fileLength <= 0 || !playing.load() || std::abs (currentRate) < silentRate)
    {
        buffer.clear();
        return;
    }

    // 2. The loop region in whole file samples, ordered, from its first sample
    //    to its last, both played: after the last comes the first again, so a
    //    region that holds whole cycles loops seamlessly. A region shorter
    //    than one sample loops the whole file instead.
    const int n = fileLength;
    const double lastSample = n - 1;
    const double startFraction = loopStart.load();
    const double endFraction = loopEnd.load();
    double low = (double) (juce::int64) (lastSample * juce::jmin (startFraction, endFraction));
    double high = (double) (juce::int64) (lastSample * juce::jmax (startFraction, endFraction));
    if (high - low < 1.0)
    {
        low = 0.0;
        high = lastSample;
    }

    // Positions run over [low, high + 1); between the last sample and the
    // next, the output blends the last sample into the first.
    const double loopLength = high - low + 1.0;
    const double end = high + 1.0;
    const int lastOfLoop = (int) high, firstOfLoop = (int) low;

    const bool shouldLoop = looping.load();
    const double rateRatio = fileSampleRate > 0.0 ? fileSampleRate / deviceSampleRate : 1.0;
    const double step = rateRatio * currentRate;
    const int fileChannels = fileBuffer->getNumChannels();
    const float* const* sources = fileBuffer->getArrayOfReadPointers();
    float* const* outputs = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        // At the file's own rate from a whole sample inside the loop, every
        // sample falls on a file sample: the run up to the loop's end is a
        // plain copy, the same values as the interpolation gives.
        if (step == 1.0 && shouldLoop && position >= low && position < end && position == std::floor (position))
        {
            const int first = (int) position;
            const int run = juce::jmin (numSamples - i, lastOfLoop - first + 1);

            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::copy (outputs[channel] + i, sources[juce::jmin (channel, fileChannels - 1)] + first,
                                                   run);

            position += run;
            if (position >= end)
                position -= loopLength;

            i += run - 1;
            continue;
        }

        // 3. Linear interpolation between the two neighbouring file samples
        //    (inside the loop, the one after its last sample is its first); a
        //    mono file feeds every output channel.
        const double whole = std::floor (position);
        const double fraction = position - whole;
        const int a = juce::jlimit (0, n - 1, (int) whole);
        int b = juce::jlimit (0, n - 1, (int) whole + 1);
        if (shouldLoop && a == lastOfLoop && position >= low)
            b = firstOfLoop;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const float* source = sources[juce::jmin (channel, fileChannels - 1)];
            const double sa = source[a];
            outputs[channel][i] = (float) (sa + (source[b] - sa) * fraction);
        }

        // 4. Move on, wrapping into the loop region or ending a single play.
        position += step;

        if (shouldLoop)
        {
            if (position >= end)
                position -= loopLength * std::floor ((position - low) / loopLength);
            if (position < low)
                position += loopLength * std::ceil ((low - position) / loopLength);
        }
        else if (position >= n || position < 0.0)
        {
            publishPlayhead();
            playing.store (false);
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.clear (channel, i + 1, numSamples - i - 1);
            return;
        }
    }

    publishPlayhead();
}

void WaveLooperProcessor::rebuildWaveform() { setWaveform (WaveformOverview::build (*fileBuffer, fileLength)); }
