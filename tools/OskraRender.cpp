// oskra-render: plays a session folder through the audio engine on an
// offline device and writes what it hears to a 32-bit float stereo WAV file.
//
//   oskra-render SESSION_FOLDER OUT.wav [--seconds S] [--rate R] [--block N]
//                [--binaural] [--space I] [--switch-to J --at T]
//
// Exit code 0 on success; 1 with a message on standard error otherwise.

#include "audio/AudioEngine.h"
#include "audio/OfflineAudioDevice.h"
#include "model/Composition.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"

#include <iostream>

namespace
{
struct Options
{
    juce::File sessionFolder;
    juce::File output;
    double seconds = 5.0;
    double rate = 48000.0;
    int block = 512;
    bool binaural = false;
    int space = -1;
    int switchTo = -1;
    double switchAt = -1.0;
};

int fail (const juce::String& message)
{
    std::cerr << "oskra-render: " << message << std::endl;
    return 1;
}

const char* const usage = "usage: oskra-render SESSION_FOLDER OUT.wav [--seconds S] [--rate R] [--block N] [--binaural] "
                          "[--space I] [--switch-to J --at T]";

bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = [&] (juce::String& value)
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }

            value = args[++i];
            return true;
        };

        juce::String value;

        if (arg == "--binaural")
            options.binaural = true;
        else if (arg == "--seconds" || arg == "--rate" || arg == "--block" || arg == "--space" || arg == "--switch-to"
                 || arg == "--at")
        {
            if (!needsValue (value))
                return false;

            if (!value.containsOnly ("0123456789.") || value.isEmpty())
            {
                error = arg + " needs a number, not \"" + value + "\"";
                return false;
            }

            if (arg == "--seconds")
                options.seconds = value.getDoubleValue();
            else if (arg == "--rate")
                options.rate = value.getDoubleValue();
            else if (arg == "--block")
                options.block = value.getIntValue();
            else if (arg == "--space")
                options.space = value.getIntValue();
            else if (arg == "--switch-to")
                options.switchTo = value.getIntValue();
            else
                options.switchAt = value.getDoubleValue();
        }
        else if (arg.startsWith ("--"))
        {
            error = "unknown option " + arg;
            return false;
        }
        else
        {
            positional.add (arg);
        }
    }

    if (positional.size() != 2)
    {
        error = usage;
        return false;
    }

    options.sessionFolder = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    if (options.rate <= 0.0 || options.block <= 0 || options.block > 65536 || options.seconds <= 0.0 || options.seconds > 3600.0)
    {
        error = "the rate, block size and length must be positive (and at most an hour)";
        return false;
    }

    if ((options.switchTo >= 0) != (options.switchAt >= 0.0))
    {
        error = "--switch-to and --at go together";
        return false;
    }

    return true;
}

int render (const Options& options)
{
    juce::UndoManager undo;
    Composition composition (&undo);
    AudioEngine engine (composition);
    SessionManager sessions (composition, engine);

    if (!sessions.loadSessionFrom (options.sessionFolder))
        return fail ("could not load the session in " + options.sessionFolder.getFullPathName());

    const auto spaceAt = [&] (int index, juce::ValueTree& space)
    {
        space = composition.getSpace (index);
        return space.isValid();
    };

    juce::ValueTree space;

    if (options.space >= 0)
    {
        if (!spaceAt (options.space, space))
            return fail ("the session has no Space " + juce::String (options.space));

        composition.setCurrentSpaceIndex (options.space);
        engine.setCurrentSpace (space);
    }

    juce::ValueTree target;

    if (options.switchTo >= 0 && !spaceAt (options.switchTo, target))
        return fail ("the session has no Space " + juce::String (options.switchTo));

    if (options.binaural)
        composition.setOutputMode ((int) OutputMode::Binaural);

    OfflineAudioDevice device (options.rate, options.block);
    engine.audioDeviceAboutToStart (&device);

    if (!engine.isPrepared())
        return fail ("the engine could not start at that rate and block size");

    options.output.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (options.output);

    if (stream->failedToOpen())
        return fail ("could not write " + options.output.getFullPathName());

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), options.rate, 2, 32, {}, 0));

    if (writer == nullptr)
        return fail ("could not write " + options.output.getFullPathName());

    stream.release(); // the writer owns it now

    engine.getTransport().play();
    const auto total = (juce::int64) std::llround (options.seconds * options.rate);
    const auto switchSample =
        options.switchTo >= 0 ? (juce::int64) std::llround (options.switchAt * options.rate) : (juce::int64) -1;
    juce::AudioBuffer<float> block (2, options.block);
    const juce::AudioIODeviceCallbackContext context{};
    bool switched = false;

    for (juce::int64 done = 0; done < total;)
    {
        if (!switched && switchSample >= 0 && done >= switchSample)
        {
            composition.setCurrentSpaceIndex (options.switchTo);
            engine.setCurrentSpace (target);
            switched = true;
        }

        const int n = (int) juce::jmin ((juce::int64) options.block, total - done);
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, n, context);

        if (!writer->writeFromAudioSampleBuffer (block, 0, n))
            return fail ("could not write " + options.output.getFullPathName());

        // No message loop runs here: the old Space is freed as soon as its fade ends.
        engine.releaseOutgoingObjects();
        done += n;
    }

    engine.audioDeviceStopped();
    writer.reset();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String error;

    if (!parse (args, options, error))
        return fail (error);

    return render (options);
}
