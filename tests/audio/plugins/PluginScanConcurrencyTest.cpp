#include "audio/plugins/PluginManager.h"
#include "model/ApplicationInfo.h"
#include "model/UserSettings.h"

#include "support/DesktopSession.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

// Scans run by the plug-in manager: real child processes on the scan thread,
// results applied on the message thread.
namespace
{
const juce::File systemPluginFolder ("/usr/lib/vst3");

// Sorted, as plain strings so that a failure prints them readably.
std::vector<std::string> sorted (juce::StringArray list)
{
    list.sort (false);
    std::vector<std::string> result;
    for (const auto& item : list)
        result.push_back (item.toStdString());
    return result;
}

bool contains (const std::vector<std::string>& list, const juce::String& item)
{
    return std::find (list.begin(), list.end(), item.toStdString()) != list.end();
}

// Processes whose parent is this test, running or not yet reaped.
std::vector<std::string> childProcessesOfThisTest()
{
    juce::StringArray children;
    const auto self = juce::String ((int) getpid());
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        if (fields.size() > 1 && fields[1] == self)
            children.add (entry.getFile().getFileName() + " " + fields[0]);
    }
    return sorted (children);
}

std::vector<std::string> listedFiles (PluginManager& manager)
{
    juce::StringArray files;
    for (const auto& type : manager.getKnownPluginList().getTypes())
        files.add (type.fileOrIdentifier);
    return sorted (files);
}

std::vector<std::string> blacklist (PluginManager& manager)
{
    return sorted (manager.getKnownPluginList().getBlacklistedFiles());
}

std::vector<std::string> pathsOf (std::initializer_list<juce::File> files)
{
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add (f.getFullPathName());
    return sorted (paths);
}

std::vector<std::string> systemPlugins()
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (systemPluginFolder, false, "*.vst3", juce::File::findDirectories))
        paths.add (entry.getFile().getFullPathName());
    return sorted (paths);
}

// Records what the manager tells its listeners and in which order.
struct ScanRecorder final : PluginManager::Listener
{
    void scanProgressChanged (const juce::String& name, float progress) override
    {
        names.addIfNotAlreadyThere (name);
        progressValid = progressValid && progress >= 0.0f && progress <= 1.0f;
    }

    void scanFinished() override { events.add ("finished"); }

    juce::StringArray names;
    juce::StringArray events;
    bool progressValid = true;
};

class PluginScanConcurrency : public ::testing::Test
{
protected:
    PluginScanConcurrency()
    {
        pluginFolder.createDirectory();
        settings = openSettings();
        manager = makeManager (30000);
    }

    std::unique_ptr<juce::PropertiesFile> openSettings()
    {
        return std::make_unique<juce::PropertiesFile> (temp / "Oskra.settings",
                                                       UserSettings::makeOptions (ApplicationInfo::name));
    }

    std::unique_ptr<PluginManager> makeManager (int timeLimitMs, bool searchDefaultLocations = false)
    {
        auto made = std::make_unique<PluginManager>();
        PluginScanThread::Options options;
        options.scannerExecutable = DesktopSession::applicationExecutable();
        options.childTimeLimitMs = timeLimitMs;
        options.searchDefaultLocations = searchDefaultLocations;
        made->setScanOptions (options);

        juce::FileSearchPath folders;
        folders.add (pluginFolder);
        made->setSearchPaths (folders, settings.get());
        return made;
    }

    // Scans and runs the message loop until the scan's callback has run.
    ::testing::AssertionResult scan (PluginManager& scanner, int timeoutMs = 60000)
    {
        int callbacks = 0;
        scanner.startScan ([&callbacks] { ++callbacks; });
        if (!runUntil ([&] { return callbacks > 0; }, timeoutMs))
            return ::testing::AssertionFailure() << "the scan did not end";
        if (scanner.isScanning())
            return ::testing::AssertionFailure() << "still scanning after the callback";
        return ::testing::AssertionSuccess();
    }

    TempFolder temp;
    // A folder name that needs quoting in the stored search paths.
    const juce::File pluginFolder = temp / "my plug-ins; live";
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<PluginManager> manager;
};

TEST_F (PluginScanConcurrency, PluginsThatCrashOrHangAreBlacklistedAndTheOthersListed)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    manager = makeManager (4000);
    const auto gain = TestPlugins::linkInto (pluginFolder, "Gain");
    const auto mono = TestPlugins::linkInto (pluginFolder, "Mono");
    const auto flood = TestPlugins::linkInto (pluginFolder, "Flood");
    const auto crash = TestPlugins::linkInto (pluginFolder, "Crash");
    const auto hang = TestPlugins::linkInto (pluginFolder, "Hang");

    ScanRecorder recorder;
    manager->addListener (&recorder);
    int callbacks = 0;
    manager->startScan (
        [&]
        {
            recorder.events.add ("callback");
            ++callbacks;
        });
    ASSERT_TRUE (runUntil ([&] { return callbacks > 0; }, 60000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    manager->removeListener (&recorder);

    // A plug-in that floods its output is not stalled by it, so it is listed.
    EXPECT_EQ (listedFiles (*manager), pathsOf ({ gain, mono, flood }));
    EXPECT_EQ (blacklist (*manager), pathsOf ({ crash, hang }));
    EXPECT_EQ (manager->getFailureReason (crash.getFullPathName()), "it crashed while loading");
    EXPECT_EQ (manager->getFailureReason (hang.getFullPathName()), "it was still loading after 4 s");
    EXPECT_EQ (manager->getFailureReason (gain.getFullPathName()), "");

    EXPECT_EQ (recorder.events, juce::StringArray ({ "finished", "callback" }));
    EXPECT_TRUE (recorder.names.contains ("OskraTestHang")) << recorder.names.joinIntoString (", ");
    EXPECT_TRUE (recorder.progressValid);

    // The hanging child was killed and reaped: nothing is left behind.
    EXPECT_EQ (childProcessesOfThisTest(), std::vector<std::string>());
}

// Bundles that hold no plug-in (a library of random bytes, a text named as the
// library, no library at all) are blacklisted like the ones that crash, each
// with the reason; the reasons are kept with the list, and a rescan of a
// mended bundle drops its entry.
TEST_F (PluginScanConcurrency, BrokenBundlesAreBlacklistedWithTheReason)
{
    juce::MemoryBlock randomBytes (8192);
    juce::Random (11).fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());
    const juce::MemoryBlock text ("this is not a library\n", 22);
    const auto noise = TestPlugins::makeBundleHolding (pluginFolder, "Noise", &randomBytes);
    const auto named = TestPlugins::makeBundleHolding (pluginFolder, "Named", &text);
    const auto hollow = TestPlugins::makeBundleHolding (pluginFolder, "Hollow", nullptr);
    const auto good = pluginFolder.getChildFile ("ZamComp.vst3");
    ASSERT_TRUE (systemPluginFolder.getChildFile ("ZamComp.vst3").createSymbolicLink (good, true));

    ASSERT_TRUE (scan (*manager));
    EXPECT_EQ (listedFiles (*manager), pathsOf ({ good }));
    EXPECT_EQ (blacklist (*manager), pathsOf ({ noise, named, hollow }));

    const auto expectReasons = [&] (PluginManager& m)
    {
        EXPECT_EQ (m.getFailureReason (noise.getFullPathName()), "its library cannot be loaded: invalid ELF header");
        EXPECT_EQ (m.getFailureReason (named.getFullPathName()), "its library cannot be loaded: file too short");
        EXPECT_EQ (m.getFailureReason (hollow.getFullPathName()), "its library Contents/x86_64-linux/Hollow.so is missing");
    };
    expectReasons (*manager);

    // The reasons come back with the list after a restart.
    manager->savePluginList (settings.get());
    ASSERT_TRUE (settings->save());
    manager.reset();
    settings = openSettings();
    manager = makeManager (30000);
    manager->loadSettings (settings.get());
    EXPECT_EQ (blacklist (*manager), pathsOf ({ noise, named, hollow }));
    expectReasons (*manager);

    // One gets its library; the next scan lists it, and no reason is left for it.
    ASSERT_TRUE (systemPluginFolder.getChildFile ("ZamEQ2.vst3/Contents/x86_64-linux/ZamEQ2.so")
                     .createSymbolicLink (hollow.getChildFile ("Contents/x86_64-linux/Hollow.so"), true));
    ASSERT_TRUE (scan (*manager));
    EXPECT_EQ (listedFiles (*manager), pathsOf ({ good, hollow }));
    EXPECT_EQ (blacklist (*manager), pathsOf ({ noise, named }));
    EXPECT_EQ (manager->getFailureReason (hollow.getFullPathName()), "");
}

TEST_F (PluginScanConcurrency, ARescanTriesBlacklistedFilesAgain)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    const auto flaky = TestPlugins::makeRenamedGain (pluginFolder, "Flaky");
    const auto crash = TestPlugins::linkInto (pluginFolder, "Crash");
    TestPlugins::setCrashesOnLoad (flaky, true);

    ASSERT_TRUE (scan (*manager));
    EXPECT_EQ (listedFiles (*manager), std::vector<std::string>());
    EXPECT_EQ (blacklist (*manager), pathsOf ({ crash, flaky }));

    // The plug-in is mended (its bundle folder keeps its date); the next scan finds it.
    TestPlugins::setCrashesOnLoad (flaky, false);
    ASSERT_TRUE (scan (*manager));
    EXPECT_EQ (listedFiles (*manager), pathsOf ({ flaky }));
    EXPECT_EQ (blacklist (*manager), pathsOf ({ crash }));
}

TEST_F (PluginScanConcurrency, AnUnchangedFileIsNotScannedAgain)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    const auto gain = TestPlugins::makeRenamedGain (pluginFolder, "Steady");
    const auto scannedAt = [this]
    {
        const auto types = manager->getKnownPluginList().getTypes();
        return types.size() == 1 ? types.getReference (0).lastInfoUpdateTime : juce::Time();
    };

    ASSERT_TRUE (scan (*manager));
    const auto firstScan = scannedAt();
    ASSERT_NE (firstScan, juce::Time());

    juce::Thread::sleep (20);
    ASSERT_TRUE (scan (*manager));
    EXPECT_EQ (scannedAt(), firstScan) << "an up-to-date listing is kept as it is";

    // A changed file is scanned again.
    ASSERT_TRUE (gain.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1)));
    ASSERT_TRUE (scan (*manager));
    EXPECT_GT (scannedAt(), firstScan);
    EXPECT_EQ (listedFiles (*manager), pathsOf ({ gain }));
}

TEST_F (PluginScanConcurrency, TheListAndTheFoldersSurviveARestart)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    const auto gain = TestPlugins::makeRenamedGain (pluginFolder, "Kept");
    const auto crash = TestPlugins::linkInto (pluginFolder, "Crash");
    ASSERT_TRUE (scan (*manager));
    const auto identifier = manager->getKnownPluginList().getTypes()[0].createIdentifierString();
    const auto scannedAt = manager->getKnownPluginList().getTypes()[0].lastInfoUpdateTime;

    manager->savePluginList (settings.get());
    ASSERT_TRUE (settings->save());
    manager.reset();
    settings.reset();

    settings = openSettings();
    manager = makeManager (30000);
    manager->loadSettings (settings.get());

    EXPECT_EQ (listedFiles (*manager), pathsOf ({ gain }));
    EXPECT_EQ (blacklist (*manager), pathsOf ({ crash }));
    ASSERT_EQ (PluginManager::getSearchPaths (settings.get()).getNumPaths(), 1);
    EXPECT_EQ (PluginManager::getSearchPaths (settings.get())[0], pluginFolder);
    EXPECT_EQ (manager->getCurrentSearchPaths()[0], pluginFolder);

    // A stored effect finds its plug-in by identifier string.
    const auto found = manager->findDescription (identifier);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->fileOrIdentifier, gain.getFullPathName());
    EXPECT_EQ (manager->findDescription ("VST3-Nothing-0-0"), nullptr);

    // The restored listing is up to date, so the next scan leaves it alone.
    ASSERT_TRUE (scan (*manager));
    EXPECT_EQ (manager->findDescription (identifier)->lastInfoUpdateTime, scannedAt);
}

TEST_F (PluginScanConcurrency, ASecondStartWhileScanningIsIgnored)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    TestPlugins::linkInto (pluginFolder, "Gain");
    ScanRecorder recorder;
    manager->addListener (&recorder);

    int first = 0, second = 0;
    manager->startScan ([&first] { ++first; });
    manager->startScan ([&second] { ++second; });
    ASSERT_TRUE (runUntil ([&] { return first > 0; }, 60000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    manager->removeListener (&recorder);

    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
    EXPECT_EQ (recorder.events, juce::StringArray ({ "finished" }));
    EXPECT_EQ (manager->getKnownPluginList().getNumTypes(), 1);
}

TEST_F (PluginScanConcurrency, CancellingStopsAHangingChildAtOnce)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    TestPlugins::linkInto (pluginFolder, "Hang");
    ScanRecorder recorder;
    manager->addListener (&recorder);

    bool done = false;
    manager->startScan ([&done] { done = true; });
    ASSERT_TRUE (runUntil ([&] { return recorder.names.contains ("OskraTestHang"); }));

    const auto cancelledAt = juce::Time::getMillisecondCounter();
    manager->cancelScan();
    ASSERT_TRUE (runUntil ([&] { return done; }));
    // The child is stopped, not waited for until the scan would give up on it.
    EXPECT_LT (juce::Time::getMillisecondCounter() - cancelledAt, (juce::uint32) PluginScanThread::reapTimeoutMs);
    manager->removeListener (&recorder);

    // Neither listed nor blacklisted: the next scan tries it again.
    EXPECT_EQ (manager->getKnownPluginList().getNumTypes(), 0);
    EXPECT_EQ (blacklist (*manager), std::vector<std::string>());
    EXPECT_EQ (childProcessesOfThisTest(), std::vector<std::string>());
}

// Debian's own plug-ins in the usual folders, and one in the user's folder (a
// temporary HOME): every one is found and none fails. Meanwhile the message
// thread keeps reading and saving the list, as the plug-in browser and the
// effects tab do.
TEST_F (PluginScanConcurrency, FindsEveryPluginInTheUsualFoldersWhileTheListIsReadAndSaved)
{
    const auto home = temp / "home";
    const auto userPlugin = home.getChildFile (".vst3").getChildFile ("ZamComp.vst3");
    userPlugin.getParentDirectory().createDirectory();
    ASSERT_TRUE (systemPluginFolder.getChildFile ("ZamComp.vst3").createSymbolicLink (userPlugin, true));
    const auto* homeBefore = std::getenv ("HOME");
    const juce::String previousHome (homeBefore != nullptr ? homeBefore : "");
    ASSERT_EQ (setenv ("HOME", home.getFullPathName().toRawUTF8(), 1), 0);

    manager = makeManager (30000, true);
    manager->setSearchPaths ({}, settings.get());

    bool done = false;
    manager->startScan ([&done] { done = true; });
    const auto deadline = juce::Time::getMillisecondCounter() + 120000u;
    while (!done && juce::Time::getMillisecondCounter() < deadline)
    {
        EXPECT_LE (manager->getKnownPluginList().getTypes().size(), 18);
        manager->savePluginList (settings.get());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    ASSERT_TRUE (done);

    const auto expected = systemPlugins();
    ASSERT_EQ (expected.size(), 17u) << "Debian's zam-plugins are installed";
    const auto listed = listedFiles (*manager);
    for (const auto& p : expected)
        EXPECT_TRUE (contains (listed, p)) << p;
    EXPECT_TRUE (contains (listed, userPlugin.getFullPathName()));
    EXPECT_EQ (blacklist (*manager), std::vector<std::string>());

    manager->savePluginList (settings.get());
    juce::KnownPluginList saved;
    saved.recreateFromXml (*settings->getXmlValue ("pluginList"));
    EXPECT_EQ (saved.getNumTypes(), manager->getKnownPluginList().getNumTypes());
}

// Links that lead back up the folder tree, as happen in users' plug-in folders:
// the scan still ends, and finds each plug-in once.
TEST_F (PluginScanConcurrency, LinksBackUpTheFolderTreeDoNotTrapTheScan)
{
    const auto plugin = pluginFolder.getChildFile ("ZamComp.vst3");
    ASSERT_TRUE (systemPluginFolder.getChildFile ("ZamComp.vst3").createSymbolicLink (plugin, true));
    const auto nested = pluginFolder.getChildFile ("more");
    ASSERT_TRUE (nested.createDirectory());
    for (const auto* name : { "back", "again" })
        ASSERT_TRUE (pluginFolder.createSymbolicLink (nested.getChildFile (name), true));
    ASSERT_TRUE (pluginFolder.createSymbolicLink (pluginFolder.getChildFile ("self"), true));

    ASSERT_TRUE (scan (*manager, 30000));
    EXPECT_EQ (listedFiles (*manager), pathsOf ({ plugin }));
    EXPECT_EQ (blacklist (*manager), std::vector<std::string>());
}

// A manager that goes away in the middle of a scan stops it; messages the scan
// had already posted do nothing.
TEST_F (PluginScanConcurrency, AManagerDestroyedWhileScanningLeavesNothingBehind)
{
    manager->setSearchPaths (juce::FileSearchPath (systemPluginFolder.getFullPathName()), settings.get());
    bool called = false;
    ScanRecorder recorder;
    manager->addListener (&recorder);
    manager->startScan ([&called] { called = true; });
    runUntil ([&] { return manager->getKnownPluginList().getNumTypes() >= 2; }, 20000);
    manager->removeListener (&recorder);

    manager.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    EXPECT_FALSE (called);
    EXPECT_EQ (childProcessesOfThisTest(), std::vector<std::string>());
}

// Stopping for shutdown keeps what the scan found, and nothing changes the list afterwards.
TEST_F (PluginScanConcurrency, StoppingAScanKeepsWhatItFoundAndFreezesTheList)
{
    manager->setSearchPaths (juce::FileSearchPath (systemPluginFolder.getFullPathName()), settings.get());
    manager->startScan ([] { FAIL() << "a stopped scan does not call back"; });
    runUntil ([&] { return manager->getKnownPluginList().getNumTypes() >= 1; }, 20000);

    manager->stopScan();
    EXPECT_FALSE (manager->isScanning());
    const auto listed = manager->getKnownPluginList().getNumTypes();
    EXPECT_GE (listed, 1);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_EQ (manager->getKnownPluginList().getNumTypes(), listed);
    EXPECT_EQ (childProcessesOfThisTest(), std::vector<std::string>());
}
} // namespace
