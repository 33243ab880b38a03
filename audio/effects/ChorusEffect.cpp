/*
 * Runs audio in place through a two-channel JUCE chorus. setParameter picks a setter by key; the
 * setters ignore values that are not finite, clamp the rest, and store the result for the getters
 * as well as passing it to the chorus. prepareEffect must come before processEffect, which works
 * in pieces of the prepared block size.
 */
#include "audio/effects/ChorusEffect.h"

#include <cmath>

ChorusEffect::ChorusEffect()
    : BuiltInEffect (EffectType::Chorus)
{
    // Hands over the members' table defaults, so the chorus agrees with the getters before any
    // setter is called.
    chorus.setRate (rate);
    chorus.setDepth (depth);
    chorus.setMix (mix);
    chorus.setCentreDelay (7.0f);
    chorus.setFeedback (-0.2f);
}

ChorusEffect::~ChorusEffect() = default;

void ChorusEffect::prepareEffect (double sampleRate, int maximumBlockSize)
{
    chorus.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
    // Sized here for the longest piece, so processEffect need not allocate.
    monoScratch.setSize (numChannels, maximumBlockSize);
    // This is the step of the loop in processEffect, so it must be above zero there or the loop
    // would not advance.
    preparedBlockSize = maximumBlockSize;
}

void ChorusEffect::setParameter (const juce::Identifier& key, float value)
{
    if (key == TreeKeys::chorusRate)
        setRate (value);
    else if (key == TreeKeys::chorusDepth)
        setDepth (value);
    else if (key == TreeKeys::mix)
        setMix (value);
}

void ChorusEffect::releaseResources() { chorus.reset(); }

void ChorusEffect::setRate (float hertz)
{
    if (!std::isfinite (hertz))
        return;
    rate = juce::jlimit (0.0f, 99.9f, hertz);
    chorus.setRate (rate);
}

void ChorusEffect::setDepth (float value)
{
    if (!std::isfinite (value))
        return;
    depth = juce::jlimit (0.0f, 1.0f, value);
    chorus.setDepth (depth);
}

void ChorusEffect::setMix (float value)
{
    if (!std::isfinite (value))
        return;
    mix = juce::jlimit (0.0f, 1.0f, value);
    chorus.setMix (mix);
}

void ChorusEffect::processEffect (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;

    // The chorus core handles at most the prepared block size at a time.
    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        // With 512 prepared, a buffer of 1200 samples is done as 512, 512 and 176.
        const int length = juce::jmin (preparedBlockSize, buffer.getNumSamples() - start);

        // Channels beyond the second are left as they came.
        if (channels >= numChannels)
        {
            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) start,
                                                (size_t) length);
            chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        else
        {
            // A mono piece is copied to both chorus channels, and the first channel's result is
            // written back.
            monoScratch.copyFrom (0, 0, buffer, 0, start, length);
            monoScratch.copyFrom (1, 0, buffer, 0, start, length);
            juce::dsp::AudioBlock<float> block (monoScratch.getArrayOfWritePointers(), (size_t) numChannels, 0, (size_t) length);
            chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
            buffer.copyFrom (0, start, monoScratch, 0, 0, length);
        }
    }
}
