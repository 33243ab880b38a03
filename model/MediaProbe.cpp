#include "model/MediaProbe.h"

#include "model/EssentialChunksStream.h"
#include "model/FileKind.h"

#include <juce_graphics/juce_graphics.h>

std::unique_ptr<juce::AudioFormatReader> MediaProbe::openAudio (juce::AudioFormatManager& formats, const juce::File& file,
                                                                juce::String& whyNot)
{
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

    if (essentials == nullptr && untrusted.isNotEmpty())
    {
        whyNot = untrusted;
        return nullptr;
    }

    const auto openStream = [&]() -> std::unique_ptr<juce::InputStream>
    {
        if (essentials != nullptr)
            return std::make_unique<EssentialChunksStream> (file, essentials);

        return file.createInputStream();
    };

    const auto tryFormat = [&] (juce::AudioFormat& format) -> std::unique_ptr<juce::AudioFormatReader>
    {
        if (auto stream = openStream())
            if (auto* reader = format.createReaderFor (stream.release(), true))
                return std::unique_ptr<juce::AudioFormatReader> (reader);

        return nullptr;
    };

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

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

    whyNot = "it is not audio in a format this program reads";
    return nullptr;
}

bool MediaProbe::isReadableAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String whyNot;
    return openAudio (formats, file, whyNot) != nullptr;
}

bool MediaProbe::isReadableImage (const juce::File& file)
{
    if (!FileKind::isRegularFile (file))
        return false;

    auto stream = file.createInputStream();
    return stream != nullptr && juce::ImageFileFormat::findImageFormatForStream (*stream) != nullptr;
}
