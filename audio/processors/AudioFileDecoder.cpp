#include "audio/processors/AudioFileDecoder.h"

#include "model/FileKind.h"
#include "model/MediaProbe.h"

#include <climits>
#include <cmath>
#include <new>

namespace
{
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    return name.containsIgnoreCase ("WAV") || name.containsIgnoreCase ("AIFF");
}

// The most frames the file can really hold, whatever its header claims.
juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    if (isUncompressed (reader))
    {
        const auto bytesPerFrame = (juce::int64) reader.numChannels * juce::jmax (1, (int) reader.bitsPerSample / 8);
        return fileSize / juce::jmax ((juce::int64) 1, bytesPerFrame);
    }

    return fileSize * AudioFileDecoder::maximumFramesPerCompressedByte;
}

// The channel count the file's header claims. WAV and AIFF headers hold it in
// 16 bits, which JUCE's readers take as signed: 65535 arrives as 0xffffffff.
juce::int64 claimedChannels (const juce::AudioFormatReader& reader)
{
    const auto count = (juce::uint32) reader.numChannels;
    return count > 0xffff && (count >> 16) == 0xffff ? (juce::int64) (count & 0xffff) : (juce::int64) count;
}

// The frame count the file's header claims, or the most there can be when it
// is unknown. AIFF holds it in 32 bits, which JUCE's reader takes as signed:
// a count past 2^31 (a file written to a pipe claims 0xffffffff) arrives
// below zero.
juce::int64 claimedFrames (const juce::AudioFormatReader& reader)
{
    return reader.lengthInSamples < 0 ? std::numeric_limits<juce::int64>::max() : reader.lengthInSamples;
}

// The number of samples up to and including the last one that is not zero.
int lengthOfSound (const juce::AudioBuffer<float>& buffer)
{
    int length = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = buffer.getNumSamples(); i > length; --i)
            if (samples[i - 1] != 0.0f)
            {
                length = i;
                break;
            }
    }

    return length;
}

void silenceNonFiniteSamples (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}
} // namespace

AudioFileDecoder::AudioFileDecoder() { formats.registerBasicFormats(); }

bool AudioFileDecoder::fail (const juce::String& why)
{
    lastError = why;
    return false;
}

juce::String AudioFileDecoder::describeBytes (juce::int64 bytes)
{
    constexpr juce::int64 megabyte = 1024 * 1024;
    return juce::String ((bytes + megabyte - 1) / megabyte) + " MB";
}

bool AudioFileDecoder::decode (const juce::File& file, juce::AudioBuffer<float>& buffer, double& fileRate,
                               juce::int64 memoryAllowance)
{
    lastError.clear();
    juce::String whyNot;
    auto reader = MediaProbe::openAudio (formats, file, whyNot);

    if (reader == nullptr)
        return fail (whyNot);

    const auto claimedChannelCount = claimedChannels (*reader);

    if (claimedChannelCount <= 0)
        return fail ("its header claims no channels");

    if (claimedChannelCount > maximumChannels)
        return fail ("its header claims " + juce::String (claimedChannelCount) + " channels; at most "
                     + juce::String (maximumChannels) + " can be played");

    const auto channels = (int) claimedChannelCount;

    // The readers of uncompressed files turn only these sample sizes into
    // sound; any other would play as silence.
    if (isUncompressed (*reader))
        if (const auto bits = (int) reader->bitsPerSample; bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return fail ("its header claims " + juce::String ((juce::int64) (juce::uint32) reader->bitsPerSample)
                         + " bits per sample; only 8, 16, 24 and 32 can be played");

    if (!std::isfinite (reader->sampleRate) || reader->sampleRate <= 0.0)
        return fail ("it has no valid sample rate");

    // A header that claims more than the file holds (a file written to a
    // pipe, whose length field was never filled in, a broken or hostile
    // header) is read only as far as the file goes.
    const auto holdable = framesTheFileCanHold (*reader, FileKind::followLinks (file).getSize());
    const bool headerOverstates = claimedFrames (*reader) > holdable;
    const auto length = juce::jmin (claimedFrames (*reader), holdable);

    if (length <= 0)
        return fail ("it holds no audio");

    if (length > (juce::int64) INT_MAX || length * channels > maximumSamples)
        return fail ("it is too long to hold in memory");

    if (bytesFor (channels, length) > memoryAllowance)
        return fail ("it would take " + describeBytes (bytesFor (channels, length)) + " of memory, more than the "
                     + describeBytes (juce::jmax ((juce::int64) 0, memoryAllowance)) + " left for the session's sounds");

    reader->lengthInSamples = length;
    juce::AudioBuffer<float> decoded;

    try
    {
        decoded.setSize (channels, (int) length);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("there is not enough memory to hold it");
    }

    if (!reader->read (&decoded, 0, (int) length, 0, true, true))
        return fail ("its audio could not be read");

    silenceNonFiniteSamples (decoded);

    // Past the real end of a file whose header overstates its length, a
    // decoder gives only silence: that is not part of the sound.
    if (headerOverstates)
    {
        const auto heard = lengthOfSound (decoded);

        if (heard == 0)
            return fail ("it holds no audio");

        if (heard < decoded.getNumSamples())
            decoded.setSize (channels, heard, true, false, false);
    }

    buffer = std::move (decoded);
    fileRate = reader->sampleRate;
    return true;
}
