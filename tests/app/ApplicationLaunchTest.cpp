#include "app/KivrenApplication.h"
#include "model/ApplicationInfo.h"
#include "model/SettingsKeys.h"
#include "model/UserSettings.h"

#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/JackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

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
    static int closeAndWait (ApplicationProcess& program)
    {
        constexpr int retryMs = 2000;
        for (int waited = 0; waited < DesktopSession::exitTimeoutMs; waited += retryMs)
        {
            DesktopSession::closeWindow (DesktopSession::untitledTitle);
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

// A second interactive launch ends by itself and the first keeps its one window.
TEST_F (ApplicationLaunch, ASecondLaunchOpensNoSecondWindow)
{
    ApplicationProcess first;
    ASSERT_TRUE (first.start ({}, environment (uniqueName ("no-server-"))));
    ASSERT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledTitle, DesktopSession::startTimeoutMs))
        << first.getOutput();

    ApplicationProcess second;
    ASSERT_TRUE (second.start ({}, environment (uniqueName ("no-server-"))));
    EXPECT_EQ (second.waitForExit (DesktopSession::exitTimeoutMs), 0) << second.getOutput();

    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (DesktopSession::countWindows (DesktopSession::untitledTitle), 1);
    EXPECT_EQ (closeAndWait (first), 0) << first.getOutput();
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
