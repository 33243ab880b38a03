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
                               juce::int64 memoryAllowance, const Progress& progress)
{
    lastError.clear();
    juce::String whyNot;
    auto reader = MediaProbe::openAudio (formats, file, whyNot);

    if (reader == nullptr)
        return fail (whyNot);

    // The reader comes only for a header that the engine can play.
    const auto channels = (int) reader->numChannels;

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

    // In pieces, so that a long read can be followed and stopped.
    for (int done = 0; done < (int) length;)
    {
        if (progress && !progress ((float) done / (float) length))
            return fail (stoppedReason);

        const auto piece = juce::jmin (framesPerPiece, (int) length - done);

        if (!reader->read (&decoded, done, piece, done, true, true))
            return fail ("its audio could not be read");

        done += piece;
    }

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
