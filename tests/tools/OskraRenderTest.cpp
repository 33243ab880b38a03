#include "support/DesktopSession.h"
#include "support/FileContents.h"
#include "support/RecordedFile.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestPlugins.h"
#include "support/TestSignals.h"

#include "audio/plugins/PluginManager.h"
#include "audio/recording/AudioRecorder.h"

#include "model/ApplicationInfo.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "model/UserSettings.h"
#include "model/ValueTreeJson.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

enum class Streams
{
    both,
    standardOutput,
    standardError
};

// Runs the built renderer with HOME set to `home`, where it looks for the
// user's settings file, and returns what it wrote on the chosen streams.
RunResult runRenderer (const juce::StringArray& arguments, const juce::File& home, Streams streams = Streams::both)
{
    // A renderer that hangs (on a pipe named like audio, say) fails its test instead of stopping the suite.
    juce::StringArray command{ "/usr/bin/timeout", "--kill-after=2", "30s", "/usr/bin/env", "HOME=" + home.getFullPathName() };
    command.add (juce::String (OSKRA_BINARY_DIR) + "/tools/oskra-render");
    command.addArray (arguments);

    const int flags = streams == Streams::both             ? juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr
                      : streams == Streams::standardOutput ? juce::ChildProcess::wantStdOut
                                                           : juce::ChildProcess::wantStdErr;
    juce::ChildProcess process;
    RunResult result;

    if (!process.start (command, flags))
        return result;

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

// The objects' uuids, fixed so that their stems' file names are known.
const juce::String objectUuids[] = { "aaaaaaaa" + juce::String::repeatedString ("0", 24),
                                     "bbbbbbbb" + juce::String::repeatedString ("0", 24) };

// A session of two Spaces: a constant sound hard left in the first, hard
// right in the second, both objects named "Sound". `changeFirst` may change
// the first Space's object before the session is written.
juce::File writeSession (const TempFolder& folder, const std::function<void (juce::ValueTree&)>& changeFirst = {})
{
    const auto sound = folder / "dc.wav";
    TestSignals::writeWav (sound, TestSignals::dc (1, 48000, 0.05f), 48000.0);

    auto composition = createDefaultComposition();
    auto spaces = composition.getChildWithName (TreeKeys::kivren);
    spaces.appendChild (createDefaultSpace ("Space 2", juce::Colours::red), nullptr);

    for (int index = 0; index < 2; ++index)
    {
        auto object = createDefaultSpaceObject ("Sound", (int) ObjectType::WaveLooper);
        object.setProperty (TreeKeys::uuid, objectUuids[index], nullptr);
        object.setProperty (TreeKeys::posX, index == 0 ? 0.0 : 1.0, nullptr);
        object.setProperty (TreeKeys::posY, 1.0, nullptr);
        object.setProperty (TreeKeys::posZ, 0.0, nullptr);
        object.setProperty (TreeKeys::audioFile, sound.getFullPathName(), nullptr);

        if (index == 0 && changeFirst)
            changeFirst (object);

        spaces.getChild (index).getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
    }

    const auto session = folder / "Song";
    session.createDirectory();
    EXPECT_TRUE (ValueTreeJson::saveToFile (composition, session.getChildFile (SessionManager::sessionFileName)));
    return session;
}

// "Session_" and the start time as "YYYY-MM-DD_hh-mm-ss", maybe with "_" and a number.
bool isTakeFolderName (const juce::String& name)
{
    const juce::String shape{ "Session_0000-00-00_00-00-00" };

    if (name.length() < shape.length())
        return false;

    for (int i = 0; i < shape.length(); ++i)
        if (shape[i] == '0' ? !juce::CharacterFunctions::isDigit (name[i]) : name[i] != shape[i])
            return false;

    const auto rest = name.substring (shape.length());
    return rest.isEmpty() || (rest.startsWithChar ('_') && rest.length() > 1 && rest.substring (1).containsOnly ("0123456789"));
}

// Scans the plug-in bundle into the settings file of a user whose home is
// `home`, as the program's plug-in browser would, and returns its description.
std::unique_ptr<juce::PluginDescription> scanInto (const juce::File& home, const TempFolder& folder, const juce::File& bundle)
{
    const auto plugins = folder / ("plugins-" + bundle.getFileNameWithoutExtension());
    plugins.createDirectory();
    bundle.createSymbolicLink (plugins.getChildFile (bundle.getFileName()), true);

    juce::PropertiesFile settings (home.getChildFile ("." + juce::String (ApplicationInfo::name))
                                       .getChildFile (juce::String (ApplicationInfo::name) + UserSettings::fileSuffix),
                                   UserSettings::makeOptions (ApplicationInfo::name));
    PluginManager manager;
    manager.loadSettings (&settings);
    PluginScanThread::Options options;
    options.scannerExecutable = DesktopSession::applicationExecutable();
    options.searchDefaultLocations = false;
    manager.setScanOptions (options);
    manager.setSearchPaths (juce::FileSearchPath (plugins.getFullPathName()), &settings);

    bool done = false;
    manager.startScan ([&done] { done = true; });
    const auto deadline = juce::Time::getMillisecondCounter() + 60000u;

    while (!done && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    manager.savePluginList (&settings);

    for (const auto& type : manager.getKnownPluginList().getTypes())
        if (type.fileOrIdentifier.endsWith (bundle.getFileName()) && settings.saveIfNeeded())
            return std::make_unique<juce::PluginDescription> (type);

    return nullptr;
}

std::unique_ptr<juce::PluginDescription> scanGainInto (const juce::File& home, const TempFolder& folder)
{
    return scanInto (home, folder, TestPlugins::bundle ("Gain"));
}

// A plug-in's state as the program saves it, from an instance running at 48 kHz.
juce::String stateSavedAt48k (const juce::PluginDescription& description)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (description, 48000.0, 512, error);

    if (instance == nullptr)
        return {};

    instance->prepareToPlay (48000.0, 512);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->releaseResources();
    return state.toBase64Encoding();
}

// An effect node of the plug-in, with its stored state (may be empty) and
// exposed parameters given as (index, value, min, max).
juce::ValueTree pluginEffect (const juce::PluginDescription& description, const juce::String& state,
                              std::initializer_list<std::array<double, 4>> exposed = {})
{
    juce::ValueTree effect (TreeKeys::effect);
    effect.setProperty (TreeKeys::fxSlotUuid, juce::String::repeatedString ("c", 32), nullptr);
    effect.setProperty (TreeKeys::effectType, (int) EffectType::Plugin, nullptr);
    effect.setProperty (TreeKeys::enabled, true, nullptr);
    effect.setProperty (TreeKeys::pluginId, description.createIdentifierString(), nullptr);
    effect.setProperty (TreeKeys::pluginName, description.name, nullptr);
    effect.setProperty (TreeKeys::pluginState, state, nullptr);

    juce::ValueTree params (TreeKeys::exposedParams);

    for (const auto& p : exposed)
    {
        juce::ValueTree param (TreeKeys::exposedParam);
        param.setProperty (TreeKeys::paramIndex, (int) p[0], nullptr);
        param.setProperty (TreeKeys::paramValue, p[1], nullptr);
        param.setProperty (TreeKeys::paramMin, p[2], nullptr);
        param.setProperty (TreeKeys::paramMax, p[3], nullptr);
        params.appendChild (param, nullptr);
    }

    effect.appendChild (params, nullptr);
    return effect;
}

// The stored state of a gain plug-in set to the gain (0..2).
juce::String gainState (const juce::PluginDescription& description, float gain)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (description, 48000.0, 512, error);

    if (instance == nullptr)
        return {};

    for (auto* parameter : instance->getParameters())
        if (parameter->getName (100) == "Gain")
            parameter->setValueNotifyingHost (gain / 2.0f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state.toBase64Encoding();
}
} // namespace

TEST (OskraRender, RendersASessionFolderToAStereoFile)
{
    TempFolder folder;
    const auto session = writeSession (folder);

    struct Case
    {
        const char* name;
        juce::StringArray extra;
        double rate;
        int samples;
        bool leftAtEnd;
    };

    const Case cases[] = {
        { "defaults", {}, 48000.0, 5 * 48000, true },
        { "second Space at 44.1 kHz",
          { "--space", "1", "--rate", "44100", "--seconds", "1", "--block", "64" },
          44100.0,
          44100,
          false },
        { "switch after half a second", { "--seconds", "1.5", "--switch-to", "1", "--at", "0.5" }, 48000.0, 72000, false },
        { "binaural", { "--seconds", "1", "--binaural" }, 48000.0, 48000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = folder / "out.wav";
        juce::StringArray args{ session.getFullPathName(), out.getFullPathName() };
        args.addArray (c.extra);
        const auto result = runRenderer (args, folder / "home");
        ASSERT_EQ (result.exitCode, 0) << result.output;

        double rate = 0.0;
        const auto audio = TestSignals::readAudioFile (out, &rate);
        EXPECT_EQ (rate, c.rate);
        EXPECT_EQ (audio.getNumChannels(), 2);
        EXPECT_EQ (audio.getNumSamples(), c.samples);
        EXPECT_TRUE (SignalMeasure::allFinite (audio));

        const int tail = c.samples / 5;
        const double left = SignalMeasure::rms (audio, 0, c.samples - tail, tail);
        const double right = SignalMeasure::rms (audio, 1, c.samples - tail, tail);

        if (juce::String (c.name) == "binaural")
        {
            EXPECT_GT (left + right, 1.0e-5);
        }
        else
        {
            EXPECT_GT (c.leftAtEnd ? left : right, 0.01);
            EXPECT_LT (c.leftAtEnd ? right : left, 1.0e-3);
        }
    }
}

TEST (OskraRender, RefusesWhatItCannotRender)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto out = (folder / "out.wav").getFullPathName();
    // A file where the recording folder should be.
    const auto blocker = folder / "blocker";
    blocker.replaceWithText ("not a folder");

    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* message;
    };

    const Case cases[] = {
        { "no session", { (folder / "missing").getFullPathName(), out }, "could not load the session" },
        { "a Space that is not there", { session.getFullPathName(), out, "--space", "5" }, "no Space 5" },
        { "a bad number", { session.getFullPathName(), out, "--seconds", "lots" }, "needs a number" },
        { "no output", { session.getFullPathName() }, "usage" },
        { "a recording folder that cannot be made",
          { session.getFullPathName(), out, "--seconds", "0.1", "--record", blocker.getFullPathName() },
          "Could not create session directory: " },
        { "one file per object without recording",
          { session.getFullPathName(), out, "--multitrack" },
          "--multitrack goes with --record" },
        { "a switch at the end",
          { session.getFullPathName(), out, "--seconds", "1", "--switch-to", "1", "--at", "1" },
          "before the end" },
        { "a switch past the end",
          { session.getFullPathName(), out, "--seconds", "1", "--switch-to", "0", "--at", "999" },
          "before the end" },
        { "a switch less than half a sample before the end",
          { session.getFullPathName(), out, "--seconds", "1", "--switch-to", "1", "--at", "0.99999" },
          "before the end" },
        { "less than one sample", { session.getFullPathName(), out, "--seconds", "0.0000001" }, "at least one sample" },
        { "less than one sample at that rate",
          { session.getFullPathName(), out, "--seconds", "0.0001", "--rate", "8000" },
          "at least one sample" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runRenderer (c.args, folder / "home", Streams::standardError);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (juce::File (out).exists());
    }
}

// A switch happens at the sample asked for, also within the last block of a
// render: the second Space, hard right, starts fading in there.
TEST (OskraRender, SwitchesSpaceAtTheSampleAskedFor)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto out = folder / "out.wav";

    for (const auto* at : { "0.5", "0.95" })
    {
        SCOPED_TRACE (at);
        const auto result = runRenderer ({ session.getFullPathName(), out.getFullPathName(), "--seconds", "1", "--block", "4096",
                                           "--switch-to", "1", "--at", at },
                                         folder / "home");
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto audio = TestSignals::readAudioFile (out);
        ASSERT_EQ (audio.getNumSamples(), 48000);
        const int switchSample = juce::roundToInt (juce::String (at).getDoubleValue() * 48000.0);
        const int rightStarts = SignalMeasure::firstAbove (audio, 1, 1.0e-4f);
        EXPECT_GE (rightStarts, switchSample);
        EXPECT_LT (rightStarts, switchSample + 100);
    }
}

// Numbers on the command line are whole valid numbers in range, or the
// render is refused: nothing wraps around, is cut short or asks for memory
// beyond what the engine can use.
TEST (OskraRender, RefusesNumbersThatAreNotWholeValidNumbersInRange)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto out = (folder / "out.wav").getFullPathName();

    struct Case
    {
        const char* option;
        const char* value;
        const char* message;
    };

    const Case cases[] = {
        { "--block", "4294967808", "needs a whole number" },
        { "--space", "4294967297", "needs a whole number" },
        { "--switch-to", "-1", "needs a whole number" },
        { "--block", "512.0", "needs a whole number" },
        { "--rate", "1.2.3", "needs a number" },
        { "--rate", "1e5", "needs a number" },
        { "--rate", "999999999", "between 8000 and 384000" },
        { "--rate", "99999999999", "between 8000 and 384000" },
        { "--rate", "7999", "between 8000 and 384000" },
        { "--block", "0", "between 1 and 65536" },
        { "--block", "65537", "between 1 and 65536" },
        { "--seconds", "0x10", "needs a number" },
        { "--seconds", "+1", "needs a number" },
        { "--at", ".", "needs a number" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.option) + " " + c.value);
        const auto result =
            runRenderer ({ session.getFullPathName(), out, c.option, c.value }, folder / "home", Streams::standardError);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE ((folder / "out.wav").exists());
    }
}

// A disk that fills during the render: the result is an error, and an earlier
// render of that name stays as it was. The size limit stands for the full
// disk in the renderer's process. At 5.47 s the cut falls in the last bytes
// written when the file is closed, which no write call sees fail; at 8 s it
// falls in the middle of the render.
TEST (OskraRender, AnOutputCutShortByAFullDiskIsAnError)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto out = folder / "out.wav";
    ASSERT_TRUE (out.replaceWithText ("an earlier render"));

    for (const auto* seconds : { "5.47", "8" })
    {
        SCOPED_TRACE (seconds);
        RunResult result;
        {
            const ScopedFileSizeLimit limit (2 * 1024 * 1024);
            ASSERT_TRUE (limit.isActive());
            result = runRenderer ({ session.getFullPathName(), out.getFullPathName(), "--seconds", seconds }, folder / "home",
                                  Streams::standardError);
        }

        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains ("could not write " + out.getFullPathName())) << result.output;
        EXPECT_EQ (out.loadFileAsString(), "an earlier render");
        EXPECT_EQ (fileNamesIn (folder.getFile()), juce::StringArray ({ "Song", "dc.wav", "out.wav" }))
            << "a part-written file was left";
    }
}

// A long render ended from outside (Ctrl+C in its terminal, a job cancelled,
// the machine shutting down) leaves no hidden part-written file beside its
// output, and an earlier render of that name stays as it was.
TEST (OskraRender, ARenderEndedFromOutsideLeavesNoPartWrittenFile)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto out = folder / "out.wav";
    ASSERT_TRUE (out.replaceWithText ("an earlier render"));

    const auto isWriting = [&]
    {
        for (const auto& name : fileNamesIn (folder.getFile()))
            if (name.startsWith (".out_temp") && folder.getFile().getChildFile (name).getSize() > 0)
                return true;
        return false;
    };

    for (const int signalNumber : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        const std::string program = (juce::String (OSKRA_BINARY_DIR) + "/tools/oskra-render").toStdString();
        const std::vector<std::string> arguments{ program, session.getFullPathName().toStdString(),
                                                  out.getFullPathName().toStdString(), "--seconds", "3600" };

        std::vector<std::string> environment{ "HOME=" + (folder / "home").getFullPathName().toStdString() };
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp (*variable, "HOME=", 5) != 0)
                environment.emplace_back (*variable);

        const auto pointers = [] (const std::vector<std::string>& texts)
        {
            std::vector<char*> result;
            for (const auto& text : texts)
                result.push_back (const_cast<char*> (text.c_str()));
            result.push_back (nullptr);
            return result;
        };

        pid_t renderer = -1;
        {
            // Should the signal be missed, the render stops itself at 1 GB.
            const ScopedFileSizeLimit limit (1024 * 1024 * 1024);
            ASSERT_EQ (posix_spawn (&renderer, program.c_str(), nullptr, nullptr, pointers (arguments).data(),
                                    pointers (environment).data()),
                       0);
        }

        // Waits for the render to be writing, then ends it as the system would.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        int status = 0;
        bool ended = false;
        while (!isWriting() && juce::Time::getMillisecondCounter() < deadline && !ended)
        {
            ended = waitpid (renderer, &status, WNOHANG) == renderer;
            juce::Thread::sleep (5);
        }

        const bool wasWriting = isWriting();
        if (!ended)
        {
            kill (renderer, wasWriting ? signalNumber : SIGKILL);
            waitpid (renderer, &status, 0);
        }

        ASSERT_TRUE (wasWriting) << "the render never began writing";
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "ended by another cause: " << status;
        EXPECT_EQ (out.loadFileAsString(), "an earlier render");
        EXPECT_EQ (fileNamesIn (folder.getFile()), juce::StringArray ({ "Song", "dc.wav", "out.wav" }))
            << "a part-written file was left";
    }
}

// The renderer replaces only an ordinary file, and never one the session is
// made of; a file it replaces is swapped for the whole new render at once.
TEST (OskraRender, WritesOnlyOrdinaryFilesThatAreNotPartOfTheSession)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto document = session.getChildFile (SessionManager::sessionFileName);
    const auto sound = folder / "dc.wav";
    const auto pipe = folder / "pipe";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto kept = folder / "kept.txt";
    ASSERT_TRUE (kept.replaceWithText ("kept"));
    const auto link = folder / "link.wav";
    ASSERT_TRUE (kept.createSymbolicLink (link, true));

    const auto documentBefore = document.loadFileAsString();
    juce::MemoryBlock soundBefore;
    ASSERT_TRUE (sound.loadFileAsData (soundBefore));

    struct Case
    {
        juce::File out;
        const char* message;
    };

    const Case cases[] = {
        { pipe, "not an ordinary file" },
        { link, "not an ordinary file" },
        { folder.getFile(), "not an ordinary file" },
        { document, "the session's own document" },
        { sound, "a file the session uses" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.out.getFullPathName());
        const auto result = runRenderer ({ session.getFullPathName(), c.out.getFullPathName(), "--seconds", "0.1" },
                                         folder / "home", Streams::standardError);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
    }

    struct stat info;
    ASSERT_EQ (::lstat (pipe.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (kept.loadFileAsString(), "kept");
    EXPECT_EQ (document.loadFileAsString(), documentBefore);
    juce::MemoryBlock soundAfter;
    ASSERT_TRUE (sound.loadFileAsData (soundAfter));
    EXPECT_EQ (soundAfter, soundBefore);

    // An ordinary file is replaced by the render, and nothing else is left beside it.
    const auto out = folder / "renders/out.wav";
    ASSERT_TRUE (out.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (out.replaceWithText ("an old render"));
    const auto result = runRenderer ({ session.getFullPathName(), out.getFullPathName(), "--seconds", "0.1" }, folder / "home");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (TestSignals::readAudioFile (out).getNumSamples(), 4800);
    EXPECT_EQ (fileNamesIn (out.getParentDirectory()), juce::StringArray ({ "out.wav" }));
}

// A sound that cannot be played is named in a warning; the render goes on.
// A pipe named like audio is refused at once, never waited on.
TEST (OskraRender, WarnsAboutSoundsItCannotPlay)
{
    TempFolder folder;
    const auto text = folder / "broken.wav";
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    const auto pipe = folder / "live.wav";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& unplayable : { text, pipe })
    {
        SCOPED_TRACE (unplayable.getFileName());
        const auto session = writeSession (folder, [&] (juce::ValueTree& object)
                                           { object.setProperty (TreeKeys::audioFile, unplayable.getFullPathName(), nullptr); });
        const auto out = folder / "out.wav";
        out.deleteFile();

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = runRenderer ({ session.getFullPathName(), out.getFullPathName(), "--seconds", "0.1" },
                                         folder / "home", Streams::standardError);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 15000.0) << "nothing waits on the file";
        EXPECT_TRUE (result.output.contains ("warning")) << result.output;
        // Named once, in the tool's own words, not also as the program's dialog would say it.
        EXPECT_EQ (result.output.indexOf (unplayable.getFullPathName()),
                   result.output.lastIndexOf (unplayable.getFullPathName())) << result.output;
        EXPECT_TRUE (result.output.contains (unplayable.getFullPathName())) << result.output;
        EXPECT_TRUE (out.existsAsFile());
    }
}

// Sounds past the memory the decoded sounds may take are named in a warning
// each, and the render goes on with the rest: here two loopers of files of a
// few kilobytes each, which decode to 15 MB apiece, with 20 MB to share.
TEST (OskraRender, WarnsAboutSoundsPastItsSoundMemory)
{
    TempFolder folder;
    const auto quiet = folder / "quiet.flac";
    ASSERT_TRUE (TestSignals::writeSilentFlac (quiet, 2, 40.0, 48000.0));
    const auto session = writeSession (folder, [&] (juce::ValueTree& object)
                                       { object.setProperty (TreeKeys::audioFile, quiet.getFullPathName(), nullptr); });
    // A second object beside it plays a copy under another name.
    const auto copy = folder / "quiet copy.flac";
    ASSERT_TRUE (quiet.copyFileTo (copy));
    auto document =
        ValueTreeJson::fromJsonString (ValueTreeJson::readLimitedFile (session.getChildFile (SessionManager::sessionFileName)));
    auto spaces = document.getChildWithName (TreeKeys::kivren);
    spaces.getChild (0)
        .getChildWithName (TreeKeys::objects)
        .appendChild (createDefaultSpaceObject ("Copy", (int) ObjectType::WaveLooper)
                          .setProperty (TreeKeys::audioFile, copy.getFullPathName(), nullptr),
                      nullptr);
    ASSERT_TRUE (ValueTreeJson::saveToFile (document, session.getChildFile (SessionManager::sessionFileName)));

    const auto out = folder / "out.wav";
    const auto result =
        runRenderer ({ session.getFullPathName(), out.getFullPathName(), "--seconds", "0.1", "--sound-memory", "20" },
                     folder / "home", Streams::standardError);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("warning: cannot play " + copy.getFullPathName() + ": it would take")) << result.output;
    EXPECT_FALSE (result.output.contains (quiet.getFullPathName() + ":")) << result.output;
    EXPECT_TRUE (out.existsAsFile());

    const auto refused = runRenderer ({ session.getFullPathName(), out.getFullPathName(), "--sound-memory", "0" },
                                      folder / "home", Streams::standardError);
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("--sound-memory needs at least 1 MB")) << refused.output;
}

// With --record the renderer records as the program would: a new take folder
// named after the start time in the recording folder, holding "Mix.wav" or one
// file per object of every Space, 24-bit stereo at the render rate. It prints
// the take folder as its only output.
TEST (OskraRender, RecordsATakeWhileItRenders)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto takes = folder / "Takes";
    const auto out = folder / "out.wav";

    struct Case
    {
        const char* name;
        bool multitrack;
        juce::StringArray files;
    };

    const Case cases[] = {
        { "the mix", false, { "Mix.wav" } },
        { "one file per object",
          true,
          { "Sound_" + objectUuids[0].substring (0, 8) + ".wav", "Sound_" + objectUuids[1].substring (0, 8) + ".wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args{ session.getFullPathName(), out.getFullPathName(), "--seconds", "1", "--block", "333", "--record",
                                takes.getFullPathName() };

        if (c.multitrack)
            args.add ("--multitrack");

        const auto result = runRenderer (args, folder / "home", Streams::standardOutput);
        ASSERT_EQ (result.exitCode, 0);
        const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
        ASSERT_EQ (lines.size(), 1) << result.output;

        const juce::File take (lines[0]);
        EXPECT_EQ (take.getParentDirectory(), takes);
        EXPECT_TRUE (isTakeFolderName (take.getFileName())) << take.getFileName();
        EXPECT_EQ (fileNamesIn (take), c.files);

        const auto heard = TestSignals::readAudioFile (out);

        for (int i = 0; i < c.files.size(); ++i)
        {
            SCOPED_TRACE (c.files[i]);
            const auto file = RecordedFile::read (take.getChildFile (c.files[i]));
            ASSERT_TRUE (file.readable);
            EXPECT_EQ (file.bitsPerSample, 24);
            EXPECT_EQ (file.numChannels, 2);
            EXPECT_EQ (file.sampleRate, 48000.0);
            EXPECT_EQ (file.length(), 48000);

            if (!c.multitrack)
                EXPECT_LT (SignalMeasure::maxDifference (file.samples, heard), 1.0e-6);
            else if (i == 0)
                EXPECT_GT (SignalMeasure::rms (file.samples, 0, 24000), 0.01) << "the object being played";
            else
                EXPECT_EQ (SignalMeasure::peakOfAllChannels (file.samples), 0.0) << "the object of the other Space";
        }
    }

    // A take whose folder name is taken gets the next free number.
    const auto crowded = folder / "Crowded";
    const auto now = juce::Time::getCurrentTime();

    for (int second = 0; second < 5; ++second)
        crowded.getChildFile ((now + juce::RelativeTime::seconds (second)).formatted (AudioRecorder::takeFolderFormat))
            .createDirectory();

    const auto result = runRenderer (
        { session.getFullPathName(), out.getFullPathName(), "--seconds", "0.2", "--record", crowded.getFullPathName() },
        folder / "home", Streams::standardOutput);
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.trim().endsWith ("_2")) << result.output;
    EXPECT_TRUE (juce::File (result.output.trim()).getChildFile (AudioRecorder::mixFileName).existsAsFile());
}

// Plug-in effects are heard when the user's settings know the plug-in, and
// left out (the object still sounds) when they do not.
TEST (OskraRender, HearsThePlugInsTheUserHasScanned)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    TempFolder folder;
    const auto home = folder / "home";
    const auto description = scanGainInto (home, folder);
    ASSERT_NE (description, nullptr);
    const auto state = gainState (*description, 0.5f);
    ASSERT_TRUE (state.isNotEmpty());

    const auto session = writeSession (folder,
                                       [&] (juce::ValueTree& object)
                                       {
                                           juce::ValueTree chain (TreeKeys::fxChain);
                                           chain.appendChild (pluginEffect (*description, state), nullptr);
                                           object.appendChild (chain, nullptr);
                                       });

    const auto levelFor = [&] (const juce::File& userHome)
    {
        const auto out = folder / "out.wav";
        const auto result = runRenderer ({ session.getFullPathName(), out.getFullPathName(), "--seconds", "1" }, userHome);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return SignalMeasure::rms (TestSignals::readAudioFile (out), 0, 24000);
    };

    const double withoutPlugIn = levelFor (folder / "nobody");
    const double withPlugIn = levelFor (home);
    EXPECT_GT (withoutPlugIn, 0.01);
    EXPECT_NEAR (withPlugIn / withoutPlugIn, 0.5, 0.01);
}

// A hosted plug-in runs at the render's rate, whatever rate made its stored
// state: Debian's ZamDelay set to 160 ms echoes a click 160 ms later at every
// rate, with its saved state and without it (its time then comes from the
// session's exposed parameter).
TEST (OskraRender, PlugInsRunAtTheRenderRate)
{
    const juce::File zamDelay ("/usr/lib/vst3/ZamDelay.vst3");
    ASSERT_TRUE (zamDelay.isDirectory()) << "Debian's zam-plugins are installed";
    TempFolder folder;
    const auto home = folder / "home";
    const auto description = scanInto (home, folder, zamDelay);
    ASSERT_NE (description, nullptr);

    // Its state as the program saves it, made at 48 kHz: the delay at its 160 ms.
    const auto savedState = stateSavedAt48k (*description);
    ASSERT_TRUE (savedState.isNotEmpty());

    // A click a quarter of a second into each second, from the middle of the room.
    const auto click = folder / "click.wav";
    ASSERT_TRUE (TestSignals::writeWav (click, TestSignals::impulse (1, 48000, 12000), 48000.0));

    // The delay's time (parameter 4, 1 to 8000 ms) as the session stores it.
    constexpr double delayMs = 160.0;

    for (const bool withState : { true, false })
    {
        const auto session =
            writeSession (folder,
                          [&] (juce::ValueTree& object)
                          {
                              object.setProperty (TreeKeys::audioFile, click.getFullPathName(), nullptr);
                              object.setProperty (TreeKeys::posX, 0.5, nullptr);
                              juce::ValueTree chain (TreeKeys::fxChain);
                              chain.appendChild (pluginEffect (*description, withState ? savedState : juce::String(),
                                                               { { 4.0, delayMs, 1.0, 8000.0 } }),
                                                 nullptr);
                              object.appendChild (chain, nullptr);
                          });

        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE ((withState ? "with its state at " : "without a state at ") + juce::String (rate));
            const auto out = folder / "out.wav";
            const auto result = runRenderer (
                { session.getFullPathName(), out.getFullPathName(), "--seconds", "0.7", "--rate", juce::String (rate) }, home);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            EXPECT_FALSE (result.output.contains ("mismatch")) << result.output;

            const auto audio = TestSignals::readAudioFile (out);
            const int quarter = (int) (rate / 4);
            const int direct = SignalMeasure::peakPosition (audio, 0, quarter - (int) (rate / 100), (int) (rate / 50));
            const int echo = SignalMeasure::peakPosition (audio, 0, direct + (int) (rate / 50), (int) (rate * 0.3));
            EXPECT_NEAR (direct, quarter, rate / 1000) << "the click itself";
            EXPECT_NEAR ((echo - direct) / rate * 1000.0, delayMs, 1.0) << "samples: " << echo - direct;
        }
    }
}
