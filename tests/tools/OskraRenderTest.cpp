#include "support/DesktopSession.h"
#include "support/FileContents.h"
#include "support/RecordedFile.h"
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

#include <sys/stat.h>

#include <functional>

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

// Scans the test gain plug-in into the settings file of a user whose home is
// `home`, as the program's plug-in browser would, and returns its description.
std::unique_ptr<juce::PluginDescription> scanGainInto (const juce::File& home, const TempFolder& folder)
{
    const auto plugins = folder / "plugins";
    plugins.createDirectory();
    TestPlugins::linkInto (plugins, "Gain");

    juce::PropertiesFile settings (home.getChildFile ("." + juce::String (ApplicationInfo::name))
                                       .getChildFile (juce::String (ApplicationInfo::name) + UserSettings::fileSuffix),
                                   UserSettings::makeOptions (ApplicationInfo::name));
    PluginManager manager;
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

    if (!settings.saveIfNeeded() || manager.getKnownPluginList().getNumTypes() != 1)
        return nullptr;

    return std::make_unique<juce::PluginDescription> (manager.getKnownPluginList().getTypes().getReference (0));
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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runRenderer (c.args, folder / "home", Streams::standardError);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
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
        EXPECT_TRUE (result.output.contains (unplayable.getFullPathName())) << result.output;
        EXPECT_TRUE (out.existsAsFile());
    }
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

    const auto session =
        writeSession (folder,
                      [&] (juce::ValueTree& object)
                      {
                          juce::ValueTree chain (TreeKeys::fxChain);
                          juce::ValueTree effect (TreeKeys::effect);
                          effect.setProperty (TreeKeys::fxSlotUuid, juce::String::repeatedString ("c", 32), nullptr);
                          effect.setProperty (TreeKeys::effectType, (int) EffectType::Plugin, nullptr);
                          effect.setProperty (TreeKeys::enabled, true, nullptr);
                          effect.setProperty (TreeKeys::pluginId, description->createIdentifierString(), nullptr);
                          effect.setProperty (TreeKeys::pluginName, description->name, nullptr);
                          effect.setProperty (TreeKeys::pluginState, state, nullptr);
                          chain.appendChild (effect, nullptr);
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
