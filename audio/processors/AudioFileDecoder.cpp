#include "audio/processors/AudioFileDecoder.h"

#include <climits>
#include <new>

AudioFileDecoder::AudioFileDecoder() { formats.registerBasicFormats(); }

bool AudioFileDecoder::decode (const juce::File& file, juce::AudioBuffer<float>& buffer, double& fileRate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return false;

    const auto length = reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;

    // A length beyond a 32-bit count cannot be held, and a file that claims
    // one is treated as unreadable rather than cut short.
    if (length <= 0 || length > (juce::int64) INT_MAX || channels <= 0 || channels > maximumChannels)
        return false;

    juce::AudioBuffer<float> decoded;

    try
    {
        decoded.setSize (channels, (int) length);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    if (!reader->read (&decoded, 0, (int) length, 0, true, true))
        return false;

    buffer = std::move (decoded);
    fileRate = reader->sampleRate;
    return true;
}
