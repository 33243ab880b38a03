#include "app/KivrenApplication.h"
#include "model/ApplicationInfo.h"
#include "model/Composition.h"
#include "model/SessionDialogs.h"
#include "model/SessionManager.h"
#include "model/SettingsKeys.h"
#include "model/UserSettings.h"

#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/JackServer.h"
#include "support/RecordingSessionEngine.h"
#include "support/StallingServer.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

// The real program on the test display, with its own HOME so that it reads and
// writes a settings file of the test's own.
namespace
{
class ApplicationLaunch : public ::testing::Test
{
protected:
    // HOME points into the temporary folder; JACK clients look for a server of
    // this test's own name, so no other test's server is found by accident.
    juce::StringPairArray environment (const juce::String& jackServer) const
    {
        juce::StringPairArray variables;
        variables.set ("HOME", home.getFullPathName());
        variables.set ("JACK_DEFAULT_SERVER", jackServer);
        return variables;
    }

    juce::File settingsFile() const { return home.getChildFile (".Oskra").getChildFile ("Oskra.settings"); }

    std::unique_ptr<juce::PropertiesFile> openSettings() const
    {
        return std::make_unique<juce::PropertiesFile> (settingsFile(), UserSettings::makeOptions (ApplicationInfo::name));
    }

    static juce::String uniqueName (const juce::String& prefix)
    {
        return prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    }

    // Closes the window as a user would and waits for the program to end. A
    // window that has only just appeared may not be managed yet, and the window
    // manager then drops the request: ask again until the program ends.
    static int closeAndWait (ApplicationProcess& program, const juce::String& title = DesktopSession::untitledTitle)
    {
        constexpr int retryMs = 2000;
        for (int waited = 0; waited < DesktopSession::exitTimeoutMs; waited += retryMs)
        {
            DesktopSession::closeWindow (title);
            const int exitCode = program.waitForExit (retryMs);
            if (exitCode >= 0)
                return exitCode;
        }
        return -1;
    }

    static int countLines (const juce::String& text, const juce::String& start)
    {
        int count = 0;
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.startsWith (start))
                ++count;
        return count;
    }

    static bool writeEmptySession (const juce::File& folder)
    {
        juce::UndoManager undoManager;
        Composition composition (&undoManager);
        RecordingSessionEngine engine;
        SessionManager sessions (composition, engine);
        bool saved = false;
        sessions.saveSessionTo (folder, [&] (bool ok) { saved = ok; });
        return saved;
    }

    template <typename Condition>
    static bool waitUntil (Condition condition, int timeoutMs = DesktopSession::stepTimeoutMs)
    {
        for (int waited = 0; waited < timeoutMs && !condition(); waited += 100)
            juce::Thread::sleep (100);
        return condition();
    }

    // The visible windows with exactly this title ("*" and "?" in it taken as themselves).
    static juce::StringArray windowIds (const juce::String& title)
    {
        juce::String pattern;
        for (auto c : title)
            pattern << (juce::String ("\\^$.|?*+()[]{}").containsChar (c) ? "\\" : "") << juce::String::charToString (c);
        return DesktopSession::windowNumbers (
            DesktopSession::runAndRead ({ "xdotool", "search", "--onlyvisible", "--name", "^" + pattern + "$" }));
    }

    static juce::String activate (const juce::String& title)
    {
        const auto ids = windowIds (title);
        const auto id = ids.isEmpty() ? juce::String() : ids[ids.size() - 1];
        if (id.isNotEmpty())
            DesktopSession::runAndRead ({ "xdotool", "windowactivate", "--sync", id });
        juce::Thread::sleep (250);
        return id;
    }

    static void pressKeysIn (const juce::String& title, const juce::String& keys)
    {
        if (activate (title).isNotEmpty())
            DesktopSession::runAndRead ({ "xdotool", "key", "--clearmodifiers", keys });
        juce::Thread::sleep (250);
    }

    static void clickIn (const juce::String& title, juce::Point<int> where)
    {
        if (const auto id = activate (title); id.isNotEmpty())
            DesktopSession::runAndRead (
                { "xdotool", "mousemove", "--window", id, juce::String (where.x), juce::String (where.y), "click", "1" });
        juce::Thread::sleep (250);
    }

    // Input to a window that is made again until the state it brings holds.
    // A key or click that took shows within moments, on a loaded machine
    // within seconds, so it is made again only after a wait far longer than
    // that: made sooner, a slow one would act twice (a second click on a
    // question's button would answer the next question). Nothing is made
    // again once the window has gone.
    static bool inputUntil (const juce::String& title, const std::function<void()>& input, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (done())
                return true;
            if (attempt > 0)
            {
                if (windowIds (title).isEmpty())
                    break;
                std::cout << "Nothing came of the input to \"" << title << "\" after " << inputTakesMs << " ms: made again"
                          << std::endl;
            }
            input();
            if (waitUntil (done, inputTakesMs))
                return true;
        }
        return done();
    }

    static bool pressKeysUntil (const juce::String& title, const juce::String& keys, const std::function<bool()>& done)
    {
        return inputUntil (
            title, [&] { pressKeysIn (title, keys); }, done);
    }

    static bool clickInUntil (const juce::String& title, juce::Point<int> where, const std::function<bool()>& done)
    {
        return inputUntil (
            title, [&] { clickIn (title, where); }, done);
    }

    // "Don't Save" is the middle one of the question's three buttons, along its bottom edge.
    static bool clickDontSaveUntil (const std::function<bool()>& done)
    {
        const auto id = activate (SessionDialogs::saveQuestionTitle);
        juce::StringPairArray geometry;
        for (const auto& line :
             juce::StringArray::fromLines (DesktopSession::runAndRead ({ "xdotool", "getwindowgeometry", "--shell", id })))
            geometry.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
        return clickInUntil (
            SessionDialogs::saveQuestionTitle,
            { geometry["WIDTH"].getIntValue() / 2, geometry["HEIGHT"].getIntValue() - questionButtonsFromBottom }, done);
    }

    static constexpr int inputTakesMs = 30000;
    // The toolbar's "Grain Cloud" button, below the menu bar: a click adds an object.
    static constexpr juce::Point<int> grainCloudButton{ 116, 44 };
    static constexpr int questionButtonsFromBottom = 29;

    TempFolder temp;
    const juce::File home = temp / "home";
};

// With no sound card the window still opens; the one log line says why there is no sound.
TEST_F (ApplicationLaunch, StartsWithoutASoundCardAndWritesItsSettingsOnQuit)
{
    home.createDirectory();
    ASSERT_FALSE (settingsFile().exists());

    ApplicationProcess program;
    ASSERT_TRUE (program.start ({}, environment (uniqueName ("no-server-"))));
    ASSERT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledTitle, DesktopSession::startTimeoutMs))
        << program.getOutput();
    EXPECT_EQ (DesktopSession::countWindows (DesktopSession::untitledTitle), 1);

    EXPECT_EQ (closeAndWait (program), 0) << program.getOutput();
    EXPECT_EQ (countLines (program.getOutput(), KivrenApplication::audioDeviceErrorPrefix), 1) << program.getOutput();

    // A missing settings file is no error; quitting creates it, as XML, with the (empty) plug-in list.
    EXPECT_TRUE (settingsFile().loadFileAsString().startsWith ("<?xml"));
    const auto settings = openSettings();
    const auto stored = settings->getXmlValue (SettingsKeys::pluginList);
    ASSERT_NE (stored, nullptr) << settingsFile().loadFileAsString();
    EXPECT_TRUE (stored->hasTagName ("KNOWNPLUGINS"));
}

// With a JACK server running (dummy driver) the program opens it and logs no error;
// the known plug-ins it read at start are written back at the end.
TEST_F (ApplicationLaunch, OpensTheAudioDeviceAndKeepsTheKnownPluginsAcrossARun)
{
    if (!JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed";

    juce::PluginDescription known;
    known.name = "Hall";
    known.pluginFormatName = "VST3";
    known.fileOrIdentifier = "/opt/plugins/Hall.vst3";
    known.uniqueId = 7;
    {
        juce::KnownPluginList list;
        list.addType (known);
        list.addToBlacklist ("/opt/plugins/Broken.vst3");
        const auto settings = openSettings();
        settings->setValue (SettingsKeys::pluginList, list.createXml().get());
        settings->setValue (SettingsKeys::pluginSearchPaths, "/opt/plugins");
        ASSERT_TRUE (settings->save());
    }

    JackServer server;
    ASSERT_TRUE (server.isRunning());

    ApplicationProcess program;
    ASSERT_TRUE (program.start ({}, environment (server.getName())));
    ASSERT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledTitle, DesktopSession::startTimeoutMs))
        << program.getOutput();
    const auto ports = server.listPorts();
    const int exitCode = closeAndWait (program);

    EXPECT_TRUE (ports.contains ("JUCEJack:")) << "the program's output ports on the server:\n" << ports;
    EXPECT_EQ (exitCode, 0) << program.getOutput();
    EXPECT_EQ (countLines (program.getOutput(), KivrenApplication::audioDeviceErrorPrefix), 0) << program.getOutput();

    const auto settings = openSettings();
    juce::KnownPluginList stored;
    const auto xml = settings->getXmlValue (SettingsKeys::pluginList);
    ASSERT_NE (xml, nullptr);
    stored.recreateFromXml (*xml);
    ASSERT_EQ (stored.getNumTypes(), 1);
    EXPECT_TRUE (stored.getTypes()[0].isDuplicateOf (known));
    EXPECT_EQ (stored.getBlacklistedFiles(), juce::StringArray ({ "/opt/plugins/Broken.vst3" }));
    EXPECT_EQ (settings->getValue (SettingsKeys::pluginSearchPaths), "/opt/plugins");
}

// Launches as a user makes them from a terminal. The program starts in a
// fresh home whose update host accepts the connection and never answers, and
// quits at once: cleanly, its settings written. Started again from a work
// folder with a relative session path, it opens that session, and every later
// launch ends and hands its session to the running window instead of opening
// a second one, relative paths taken from the later launch's own folder; a
// path that is no session says "Open Failed". A session handed over while
// "Save Session?" is open waits for that answer, so no second question
// stacks on the first.
TEST_F (ApplicationLaunch, LaterLaunchesHandTheirSessionsToTheRunningWindowOneQuestionAtATime)
{
    const auto work = temp / "work";
    const auto sessionA = work.getChildFile ("A.kivren"), sessionB = work.getChildFile ("sets/B.kivren"),
               sessionC = temp / "C.kivren";
    for (const auto& folder : { sessionA, sessionB, sessionC })
        ASSERT_TRUE (writeEmptySession (folder)) << folder.getFullPathName();
    ASSERT_TRUE (
        TestSignals::writeWav (work.getChildFile ("tone.wav"), TestSignals::sine (1, 4800, 440.0, 48000.0, 0.5f), 48000.0));

    StallingServer updateHost;
    ASSERT_TRUE (updateHost.isRunning());
    {
        const auto settings = openSettings();
        settings->setValue (SettingsKeys::updateHost, updateHost.hostAndPort());
        ASSERT_TRUE (settings->save());
    }
    const auto noServer = environment (uniqueName ("no-server-"));

    {
        ApplicationProcess fresh;
        ASSERT_TRUE (fresh.start ({}, noServer));
        ASSERT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledTitle, DesktopSession::startTimeoutMs))
            << fresh.getOutput();
        ASSERT_TRUE (waitUntil ([&] { return updateHost.acceptedConnections() > 0; })) << "no update check was under way";

        EXPECT_EQ (closeAndWait (fresh), 0) << fresh.getOutput();
        EXPECT_FALSE (fresh.getOutput().contains ("killing thread")) << fresh.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return updateHost.openConnections() == 0; })) << "the stalled check outlived the program";

        // The known plug-ins are written only at the quit.
        const auto xml = openSettings()->getXmlValue (SettingsKeys::pluginList);
        ASSERT_NE (xml, nullptr) << settingsFile().loadFileAsString();
        EXPECT_TRUE (xml->hasTagName ("KNOWNPLUGINS"));
    }

    ApplicationProcess running;
    ASSERT_TRUE (running.start ({ "A.kivren" }, noServer, {}, work));
    ASSERT_TRUE (DesktopSession::waitForWindow ("A - Oskra", DesktopSession::startTimeoutMs)) << running.getOutput();

    struct Launch
    {
        const char* label;
        juce::StringArray parameters;
        juce::File folder;
        bool openFails;     // "Open Failed" is shown
        juce::String title; // the window's title afterwards
    };
    const Launch launches[] = {
        { "nothing to open", {}, work, false, "A - Oskra" },
        { "a missing session", { "/nonexistent.kivren" }, work, true, "A - Oskra" },
        { "a sound file", { "tone.wav" }, work, true, "A - Oskra" },
        { "a relative session path", { "sets/B.kivren" }, work, false, "B - Oskra" },
    };

    for (const auto& launch : launches)
    {
        SCOPED_TRACE (launch.label);
        ApplicationProcess later;
        ASSERT_TRUE (later.start (launch.parameters, noServer, {}, launch.folder));
        EXPECT_EQ (later.waitForExit (DesktopSession::exitTimeoutMs), 0) << later.getOutput();

        if (launch.openFails)
        {
            ASSERT_TRUE (DesktopSession::waitForWindow (SessionDialogs::openFailedTitle, DesktopSession::stepTimeoutMs));
            EXPECT_TRUE (pressKeysUntil (SessionDialogs::openFailedTitle, "Return",
                                         [] { return DesktopSession::countWindows (SessionDialogs::openFailedTitle) == 0; }));
        }

        EXPECT_TRUE (DesktopSession::waitForWindow (launch.title, DesktopSession::stepTimeoutMs));
        EXPECT_EQ (DesktopSession::countWindows (launch.title), 1);
        EXPECT_TRUE (running.isRunning());
    }

    // Unsaved work, and the quit's question open: a session handed over now waits.
    // (A window just handed a session can miss a synthetic click.)
    ASSERT_TRUE (clickInUntil ("B - Oskra", grainCloudButton, [] { return !windowIds ("B * - Oskra").isEmpty(); }));
    ASSERT_TRUE (
        pressKeysUntil ("B * - Oskra", "ctrl+q", [] { return !windowIds (SessionDialogs::saveQuestionTitle).isEmpty(); }));
    const auto quitQuestion = windowIds (SessionDialogs::saveQuestionTitle);

    ApplicationProcess third;
    ASSERT_TRUE (third.start ({ "C.kivren" }, noServer, {}, temp.getFile()));
    EXPECT_EQ (third.waitForExit (DesktopSession::exitTimeoutMs), 0) << third.getOutput();
    juce::Thread::sleep (1500);
    EXPECT_EQ (DesktopSession::countWindows (SessionDialogs::saveQuestionTitle), 1) << "a second question stacked on the first";

    // "Cancel" keeps the program; then the handed-over session asks its own question.
    // Escape is made again only while the quit's own question still shows.
    ASSERT_TRUE (pressKeysUntil (SessionDialogs::saveQuestionTitle, "Escape",
                                 [&] { return windowIds (SessionDialogs::saveQuestionTitle) != quitQuestion; }));
    ASSERT_TRUE (waitUntil (
        [&]
        {
            const auto ids = windowIds (SessionDialogs::saveQuestionTitle);
            return ids.size() == 1 && ids != quitQuestion;
        }))
        << "the handed-over session did not ask about the unsaved work";
    EXPECT_TRUE (clickDontSaveUntil ([] { return !windowIds ("C - Oskra").isEmpty(); })) << running.getOutput();
    EXPECT_EQ (DesktopSession::countWindows (SessionDialogs::saveQuestionTitle), 0);
    EXPECT_TRUE (running.isRunning());

    // Nothing unsaved now: the window closes without a question.
    EXPECT_EQ (closeAndWait (running, "C - Oskra"), 0) << running.getOutput();
    EXPECT_FALSE (sessionB.getChildFile (SessionManager::sessionFileName).loadFileAsString().contains ("Grain Cloud"))
        << "the unsaved work was saved";
}

// A scan child runs beside the workstation.
TEST_F (ApplicationLaunch, AScanChildRunsBesideTheWorkstation)
{
    ApplicationProcess workstation;
    ASSERT_TRUE (workstation.start ({}, environment (uniqueName ("no-server-"))));
    ASSERT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledTitle, DesktopSession::startTimeoutMs))
        << workstation.getOutput();

    const auto result = temp / "result.xml";
    ApplicationProcess child;
    ASSERT_TRUE (child.start (
        { "--scan-plugin", "--format", "VST3", "--id", "/usr/lib/vst3/ZamComp.vst3", "--output", result.getFullPathName() },
        environment ({})));
    EXPECT_EQ (child.waitForExit (DesktopSession::exitTimeoutMs), 0) << child.getOutput();
    EXPECT_TRUE (result.existsAsFile());

    EXPECT_EQ (closeAndWait (workstation), 0) << workstation.getOutput();
}
} // namespace
