// oskra-render: plays a session folder through the audio engine on an
// offline device and writes what it hears to a 32-bit float stereo WAV file.
//
//   oskra-render SESSION_FOLDER OUT.wav [--seconds S] [--rate R] [--block N]
//                [--binaural] [--space I] [--switch-to J --at T]
//                [--record DIR [--multitrack]] [--sound-memory MB]
//
// Plug-in effects are heard as in the program: the plug-ins it knows are read
// from the user's settings file (which is never written); a session's plug-in
// that is not known there is left out.
//
// The render lasts at least one sample; a switch to Space J comes T seconds
// in, at that very sample, and before the end.
//
// --record records while rendering, as the program's recorder does, into a
// new take folder in DIR: "Mix.wav", or with --multitrack one file per object
// of every Space. The take folder is printed on standard output.
//
// --sound-memory sets how much memory the session's decoded sounds may take
// together (by default an eighth of the machine's); a sound that would not
// fit is left out with a warning.
//
// Exit code 0 on success; 1 with a message on standard error otherwise.
// Ended by SIGTERM, SIGINT or SIGHUP, it leaves no part-written file.

#include "audio/engine/AudioEngine.h"
#include "audio/engine/OfflineAudioDevice.h"
#include "audio/plugins/PluginManager.h"
#include "audio/recording/AudioRecorder.h"
#include "audio/recording/WrittenFileCheck.h"
#include "model/ApplicationInfo.h"
#include "model/Composition.h"
#include "model/FileKind.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/SessionStorage.h"
#include "model/UserSettings.h"

#include <climits>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>

#include <signal.h>
#include <unistd.h>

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
    juce::File recordFolder;
    bool multitrack = false;
    int soundMemoryMegabytes = 0; // 0: the engine's own budget
};

// The recorder waits for room in its files' queues at most this long before a
// block; past it the block goes in anyway and what is lost is reported.
constexpr int recorderPatienceMs = 30000;

// A render ended from outside (Ctrl+C, a job cancelled, the machine shutting
// down) must not leave its hidden, part-written file behind: while one is
// being written, these signals remove it, then end the program as they would
// have. Only what is safe inside a signal handler is done there.
class PartWrittenFileRemoval
{
public:
    explicit PartWrittenFileRemoval (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        if ((size_t) path.getNumBytesAsUTF8() >= sizeof (partWrittenPath))
            return;

        path.copyToUTF8 (partWrittenPath, sizeof (partWrittenPath));

        struct sigaction action = {};
        action.sa_handler = removeAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset (&action.sa_mask);

        for (size_t i = 0; i < std::size (endingSignals); ++i)
            installed[i] = sigaction (endingSignals[i], &action, &previous[i]) == 0;
    }

    ~PartWrittenFileRemoval()
    {
        for (size_t i = 0; i < std::size (endingSignals); ++i)
            if (installed[i])
                sigaction (endingSignals[i], &previous[i], nullptr);

        partWrittenPath[0] = 0;
    }

private:
    static void removeAndEnd (int signalNumber)
    {
        if (partWrittenPath[0] != 0)
            unlink (partWrittenPath);

        // The handler is gone: the signal now ends the program as usual.
        raise (signalNumber);
    }

    static constexpr int endingSignals[] = { SIGTERM, SIGINT, SIGHUP };
    static inline char partWrittenPath[PATH_MAX] = {};
    struct sigaction previous[std::size (endingSignals)] = {};
    bool installed[std::size (endingSignals)] = {};

    JUCE_DECLARE_NON_COPYABLE (PartWrittenFileRemoval)
};

int fail (const juce::String& message)
{
    std::cerr << "oskra-render: " << message << std::endl;
    return 1;
}

const char* const usage = "usage: oskra-render SESSION_FOLDER OUT.wav [--seconds S] [--rate R] [--block N] [--binaural] "
                          "[--space I] [--switch-to J --at T] [--record DIR [--multitrack]] [--sound-memory MB]";

constexpr double minimumRate = 8000.0, maximumRate = 384000.0;
constexpr int maximumBlock = 65536;

// The samples in that many seconds at the rate, as the render counts them.
juce::int64 samplesIn (double seconds, double rate) { return (juce::int64) std::llround (seconds * rate); }

// Digits, with at most one point between or after them ("48000", "0.5", "2."):
// nothing else, so "1.2.3", "1e9", "-1" or "0x10" are not numbers here.
bool parseDecimal (const juce::String& text, double& result)
{
    const auto point = text.indexOfChar ('.');
    const auto digits = text.removeCharacters (".");

    if (digits.isEmpty() || !digits.containsOnly ("0123456789") || text.lastIndexOfChar ('.') != point)
        return false;

    result = text.getDoubleValue();
    return std::isfinite (result);
}

// Digits only, and no more than an int holds.
bool parseWholeNumber (const juce::String& text, int& result)
{
    if (text.isEmpty() || text.length() > 10 || !text.containsOnly ("0123456789"))
        return false;

    const auto value = text.getLargeIntValue();

    if (value > std::numeric_limits<int>::max())
        return false;

    result = (int) value;
    return true;
}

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
        else if (arg == "--multitrack")
            options.multitrack = true;
        else if (arg == "--record")
        {
            if (!needsValue (value))
                return false;

            if (value.isEmpty())
            {
                error = "--record needs a folder";
                return false;
            }

            options.recordFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--seconds" || arg == "--rate" || arg == "--at")
        {
            if (!needsValue (value))
                return false;

            auto& target = arg == "--seconds" ? options.seconds : arg == "--rate" ? options.rate : options.switchAt;

            if (!parseDecimal (value, target))
            {
                error = arg + " needs a number, not \"" + value + "\"";
                return false;
            }
        }
        else if (arg == "--block" || arg == "--space" || arg == "--switch-to" || arg == "--sound-memory")
        {
            if (!needsValue (value))
                return false;

            auto& target = arg == "--block"          ? options.block
                           : arg == "--space"        ? options.space
                           : arg == "--sound-memory" ? options.soundMemoryMegabytes
                                                     : options.switchTo;

            if (!parseWholeNumber (value, target))
            {
                error = arg + " needs a whole number, not \"" + value + "\"";
                return false;
            }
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

    if (options.rate < minimumRate || options.rate > maximumRate)
    {
        error = "the rate must lie between 8000 and 384000";
        return false;
    }

    if (options.block < 1 || options.block > maximumBlock)
    {
        error = "the block size must lie between 1 and 65536";
        return false;
    }

    if (options.seconds <= 0.0 || options.seconds > 3600.0)
    {
        error = "the length must be positive and at most an hour";
        return false;
    }

    if (options.seconds * options.rate < 1.0)
    {
        error = "the length must be at least one sample (1/" + juce::String (options.rate) + " of a second at this rate)";
        return false;
    }

    if ((options.switchTo >= 0) != (options.switchAt >= 0.0))
    {
        error = "--switch-to and --at go together";
        return false;
    }

    // A switch at or past the last sample would never be heard.
    if (options.switchTo >= 0 && samplesIn (options.switchAt, options.rate) >= samplesIn (options.seconds, options.rate))
    {
        error = "the switch (--at) must come before the end of the render";
        return false;
    }

    if (args.contains ("--sound-memory") && options.soundMemoryMegabytes < 1)
    {
        error = "--sound-memory needs at least 1 MB";
        return false;
    }

    if (options.multitrack && options.recordFolder == juce::File())
    {
        error = "--multitrack goes with --record";
        return false;
    }

    return true;
}

// The program's own settings file, read only.
std::unique_ptr<juce::PropertiesFile> openUserSettings()
{
    auto options = UserSettings::makeOptions (ApplicationInfo::name);
    options.doNotSave = true;
    return std::make_unique<juce::PropertiesFile> (options);
}

// Settings that name the folder takes are recorded into, kept in memory only.
std::unique_ptr<juce::PropertiesFile> recordingSettingsFor (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    auto settings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    settings->setValue (AudioRecorder::recordingDirKey, folder.getFullPathName());
    return settings;
}

// Waits until every file of the take can hold the next block, so that a
// render far faster than real time loses nothing.
void waitForRoom (AudioRecorder& recorder, int numSamples)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) recorderPatienceMs;

    while (recorder.isRecording() && recorder.getRoomForSamples() < numSamples && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
}

// Why the render must not go to this file: only an ordinary file is ever
// replaced, and never one that the session itself is made of.
juce::String whyNotWriteTo (const juce::File& output, const juce::File& sessionFolder, Composition& composition)
{
    const auto name = output.getFullPathName();

    if (output.isSymbolicLink() || (output.exists() && !FileKind::isRegularFile (output)))
        return name + " is not an ordinary file; it is left as it is";

    if (!output.getParentDirectory().isDirectory())
        return "there is no folder " + output.getParentDirectory().getFullPathName();

    if (!output.exists())
        return {};

    if (FileKind::isSameFile (output, sessionFolder.getChildFile (SessionManager::sessionFileName)))
        return name + " is the session's own document";

    juce::Array<SessionStorage::FileReference> references;
    SessionStorage::collectFileReferences (composition.getTree(), references);

    for (const auto& reference : references)
    {
        const auto path = reference.node[reference.key].toString();

        if (juce::File::isAbsolutePath (path) && FileKind::isSameFile (output, juce::File (path)))
            return name + " is a file the session uses";
    }

    return {};
}

int render (const Options& options)
{
    const bool recording = options.recordFolder != juce::File();
    const auto userSettings = openUserSettings();
    PluginManager plugins;
    plugins.loadSettings (userSettings.get());

    const auto recordingSettings = recordingSettingsFor (options.recordFolder);
    AudioRecorder recorder (recordingSettings.get());

    juce::UndoManager undo;
    Composition composition (&undo);
    AudioEngine engine (composition);
    // Before the session loads, so that its plug-in effects are built and
    // its sounds decoded within the budget.
    engine.setPluginSources (&plugins.getFormatManager(), &plugins.getKnownPluginList());

    if (options.soundMemoryMegabytes > 0)
        engine.setDecodedAudioBudget ((juce::int64) options.soundMemoryMegabytes * 1024 * 1024);
    SessionManager sessions (composition, engine);

    // The device starts before the session loads, so that its plug-ins are
    // made and take their stored states at the render's rate. Until the
    // render begins, Spaces change without a crossfade: the first one sounds
    // from the first sample.
    OfflineAudioDevice device (options.rate, options.block);
    // No block has a deadline here: the helper threads take part in every
    // block with more than one item, however little of a real device's
    // period its work would fill, so that a render uses the CPUs it may.
    engine.setShareBeforeHelping (0.0f);
    const auto crossfadeSeconds = engine.getCrossfadeTime();
    engine.setCrossfadeTime (0.0f);
    engine.audioDeviceAboutToStart (&device);

    if (!engine.isPrepared())
        return fail ("the engine could not start at that rate and block size");

    if (!sessions.loadSessionFrom (options.sessionFolder))
        return fail ("could not load the session in " + options.sessionFolder.getFullPathName() + ": "
                     + sessions.getLastOpenError());

    for (const auto& warning : sessions.getUnreadableSounds())
        std::cerr << "oskra-render: warning: cannot play " << warning << std::endl;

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

    engine.setCrossfadeTime (crossfadeSeconds);

    if (const auto refusal = whyNotWriteTo (options.output, options.sessionFolder, composition); refusal.isNotEmpty())
        return fail (refusal);

    // The new file takes the place of an old one only once it is whole.
    const juce::TemporaryFile temporary (options.output, juce::TemporaryFile::useHiddenFile);
    const PartWrittenFileRemoval removedWhenEndedFromOutside (temporary.getFile());
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        return fail ("could not write " + options.output.getFullPathName());

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), options.rate, 2, 32, {}, 0));

    if (writer == nullptr)
        return fail ("could not write " + options.output.getFullPathName());

    auto& output = *stream.release(); // the writer owns it now

    if (recording)
    {
        juce::String error;

        if (!recorder.start (options.multitrack, options.rate, AudioRecorder::everyObjectOf (composition), error))
            return fail (error);

        engine.setRecorder (&recorder);
    }

    engine.getTransport().play();
    const auto total = samplesIn (options.seconds, options.rate);
    const auto switchSample = options.switchTo >= 0 ? samplesIn (options.switchAt, options.rate) : (juce::int64) -1;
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

        auto n = (int) juce::jmin ((juce::int64) options.block, total - done);

        // A block ends where the switch is due, so that it happens at that sample.
        if (!switched && switchSample > done)
            n = (int) juce::jmin ((juce::int64) n, switchSample - done);

        if (recording)
            waitForRoom (recorder, n);

        engine.audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, n, context);

        if (!writer->writeFromAudioSampleBuffer (block, 0, n))
            return fail ("could not write " + options.output.getFullPathName());

        // No message loop runs here: the old Space is freed as soon as its fade ends.
        engine.releaseOutgoingObjects();
        done += n;
    }

    // The take ends before the device stops, or the stop would end it as a failure.
    if (recording)
    {
        engine.setRecorder (nullptr);
        const auto take = recorder.stop();
        std::cout << take.folder.getFullPathName() << std::endl;

        if (take.warning.isNotEmpty())
            return fail (take.warning);
    }

    engine.audioDeviceStopped();

    // A full disk may cut the file as it is closed, where no write reports it.
    if (!WrittenFileCheck::close (writer, output, temporary.getFile()))
        return fail ("could not write " + options.output.getFullPathName());

    if (!temporary.overwriteTargetFileWithTemporary())
        return fail ("could not write " + options.output.getFullPathName());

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
