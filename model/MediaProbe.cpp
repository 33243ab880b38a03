/*
 * Puts a file through checks on its path, then lets the given formats try to build a reader, each
 * from a fresh stream, and accepts a reader only when describeHeaderProblem finds nothing against
 * it. isReadableAudio takes the same route with JUCE's basic formats and drops the reader, so
 * opening is the test. The image check shares only the ordinary-file test. Nothing is kept between
 * calls.
 */
#include "model/MediaProbe.h"

#include "model/EssentialChunksStream.h"
#include "model/FileKind.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

std::unique_ptr<juce::AudioFormatReader> MediaProbe::openAudio (juce::AudioFormatManager& formats, const juce::File& file,
                                                                juce::String& whyNot)
{
    // A link whose target is gone fails exists(), so the second test keeps it from being reported
    // as missing and leaves it to the next check.
    if (!file.exists() && !file.isSymbolicLink())
    {
        whyNot = "the file does not exist";
        return nullptr;
    }

    if (!FileKind::isRegularFile (file))
    {
        whyNot = "it is not an ordinary file";
        return nullptr;
    }

    const auto target = FileKind::followLinks (file);

    // A WAV or AIFF file is read as its format and its sound alone.
    juce::String untrusted;
    const auto essentials = EssentialChunksStream::scan (file, untrusted);

    // Null with a reason is final: no format gets to try the file. Null without one falls through
    // to the plain file stream.
    if (essentials == nullptr && untrusted.isNotEmpty())
    {
        whyNot = untrusted;
        return nullptr;
    }

    // Every attempt needs its own stream, since createReaderFor takes over the one it is given;
    // the scan result is reused.
    const auto openStream = [&]() -> std::unique_ptr<juce::InputStream>
    {
        if (essentials != nullptr)
            return std::make_unique<EssentialChunksStream> (file, essentials);

        return file.createInputStream();
    };

    juce::String headerProblem;

    const auto tryFormat = [&] (juce::AudioFormat& format) -> std::unique_ptr<juce::AudioFormatReader>
    {
        if (auto stream = openStream())
        {
            // The reader owns the released stream; the true makes the format delete it when no
            // reader comes of it.
            if (std::unique_ptr<juce::AudioFormatReader> reader{ format.createReaderFor (stream.release(), true) })
            {
                // A rejected header does not end the search. Its reason is kept in case no other
                // format succeeds, and a later one replaces it.
                if (const auto problem = describeHeaderProblem (*reader); problem.isNotEmpty())
                {
                    headerProblem = problem;
                    return nullptr;
                }

                return reader;
            }
        }

        return nullptr;
    };

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        // Either name may carry the extension: the link's own or its target's.
        if (format->canHandleFile (file) || format->canHandleFile (target))
            if (auto reader = tryFormat (*format))
                return reader;
    }

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        if (format->getFormatName().containsIgnoreCase ("MP3"))
            continue;

        if (auto reader = tryFormat (*format))
            return reader;
    }

    whyNot = headerProblem.isNotEmpty() ? headerProblem : juce::String ("it is not audio in a format this program reads");
    return nullptr;
}

bool MediaProbe::isReadableAudio (const juce::File& file)
{
    juce::String whyNot;
    return isReadableAudio (file, whyNot);
}

bool MediaProbe::isReadableAudio (const juce::File& file, juce::String& whyNot)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return openAudio (formats, file, whyNot) != nullptr;
}

juce::String MediaProbe::describeHeaderProblem (const juce::AudioFormatReader& reader)
{
    // WAV and AIFF headers hold the channel count in 16 bits, which JUCE's
    // readers take as signed: 65535 arrives as 0xffffffff.
    auto channels = (juce::uint32) reader.numChannels;
    // For example, 40000 channels arrive as 0xffff9c40 and become 40000 again, so the refusal
    // below names the header's own number.
    if (channels > 0xffff && (channels >> 16) == 0xffff)
        channels &= 0xffff;

    if (channels == 0)
        return "its header claims no channels";

    if (channels > (juce::uint32) maximumChannels)
        return "its header claims " + juce::String (channels) + " channels; at most " + juce::String (maximumChannels)
               + " can be played";

    // NaN compares false with everything, so the test against zero alone would let it pass.
    if (!std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0)
        return "its header claims no valid sample rate";

    // The readers of uncompressed files turn only these sample sizes into
    // sound; any other would play as silence.
    const auto& format = reader.getFormatName();
    const auto bits = (juce::uint32) reader.bitsPerSample;

    if ((format.containsIgnoreCase ("WAV") || format.containsIgnoreCase ("AIFF")) && bits != 8 && bits != 16 && bits != 24
        && bits != 32)
        return "its header claims " + juce::String (bits) + " bits per sample; only 8, 16, 24 and 32 can be played";

    return {};
}

bool MediaProbe::isReadableImage (const juce::File& file)
{
    if (!FileKind::isRegularFile (file))
        return false;

    auto stream = file.createInputStream();
    // Asks only whether a format recognises the stream; no pixel is decoded.
    return stream != nullptr && juce::ImageFileFormat::findImageFormatForStream (*stream) != nullptr;
}
