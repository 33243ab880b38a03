#include "inspector/effects/EffectsTabContent.h"
#include "support/MessageLoop.h"

#include "audio/plugins/PluginManager.h"
#include "inspector/effects/PluginBrowserDialog.h"
#include "inspector/effects/PluginParamSelector.h"
#include "inspector/effects/ScriptedEffectsDialogs.h"
#include "model/ApplicationInfo.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/UserSettings.h"
#include "support/DesktopSession.h"
#include "support/EngineHarness.h"
#include "support/FakePluginFormat.h"
#include "support/InProcessWindows.h"
#include "support/SignalMeasure.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Plug-in editor windows opened from the effects tab, on the test display: they
// open at a usable size and never outlive the processor they edit.
namespace
{
// Delivers what was posted, then lets the loop run a while longer.
void pump (int ms = 30)
{
    ASSERT_TRUE (deliverPendingMessages());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

TEST (PluginEditorWindowSize, SmallEditorsGetAUsableWindow)
{
    struct Case
    {
        int w, h, expectedW, expectedH;
    };
    for (const auto& c : { Case{ 50, 300, 600, 400 }, Case{ 99, 700, 600, 700 }, Case{ 100, 100, 100, 100 },
                           Case{ 800, 120, 800, 120 }, Case{ 0, 0, 600, 400 } })
        EXPECT_EQ (PluginEditorWindow::sizeFor (c.w, c.h), juce::Point<int> (c.expectedW, c.expectedH)) << c.w << " x " << c.h;
}

// A tab over an engine that hosts the fake plug-in, with a second object and Space.
class PluginEditorWindowsDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!InProcessWindows::prepare())
            GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";

        pluginManager.getFormatManager().addFormat (new FakePluginFormat());
        pluginManager.getKnownPluginList().addType (FakePluginFormat::description());
        h.engine->setPluginSources (&pluginManager.getFormatManager(), &pluginManager.getKnownPluginList());

        looper = h.add (h.makeDcLooper (0.05f, 0.5f));
        other = h.add (h.makeDcLooper (0.05f, 0.2f));
        otherSpace = h.addSpace();
        h.start();
        h.play();

        tab = std::make_unique<EffectsTabContent> (
            EffectsTabServices{ h.composition, dialogs, h.engine.get(), &pluginManager, {}, {} });
        tab->setSize (300, 100);
        tab->setTargetTree (looper);
    }

    void TearDown() override
    {
        tab.reset();
        if (h.engine != nullptr)
            h.engine->audioDeviceStopped();
    }

    // Adds the fake plug-in to the looper's chain through the tab, then a Delay after it.
    juce::String addPluginAndDelay()
    {
        tab->onPluginChosen (&pluginManager.getKnownPluginList().getTypes().getReference (0));
        auto* selector = dialogs.lastDialog<PluginParamSelector>();
        if (selector == nullptr)
            return {};
        selector->confirm();
        tab->handleAddEffectMenuResult (1);
        h.render (2);
        pump();
        return looper.getChildWithName (TreeKeys::fxChain).getChild (0)[TreeKeys::fxSlotUuid].toString();
    }

    bool openEditor (const juce::String& slotUuid)
    {
        tab->openPluginEditor (slotUuid);
        return tab->getEditorWindow() != nullptr && tab->getEditorWindow()->isShowing();
    }

    EngineHarness h;
    PluginManager pluginManager;
    ScriptedEffectsDialogs dialogs;
    SessionManager sessions{ h.composition, *h.engine };
    std::unique_ptr<EffectsTabContent> tab;
    juce::ValueTree looper, other, otherSpace;
};

TEST_F (PluginEditorWindowsDesktop, TheWindowClosesBeforeItsProcessorGoes)
{
    const auto slot = addPluginAndDelay();
    ASSERT_TRUE (slot.isNotEmpty());

    // A processor without its own editor gets the generic one, at a usable size.
    ASSERT_TRUE (openEditor (slot));
    auto* window = tab->getEditorWindow();
    EXPECT_EQ (window->getName(), "Fake Gain");
    EXPECT_TRUE (window->isAlwaysOnTop()) << "a click in the main window must not bury it";
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContentComponent()), nullptr);
    EXPECT_GE (window->getContentComponent()->getWidth(), 100);
    EXPECT_EQ (tab->getEditorSlotUuid(), slot);

    // A move keeps the running processor (its state, tail and editor); every
    // other case destroys it, so its window must close first.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool processorStays = false;
    };
    const Case cases[] = {
        { "deleted with its button", [&] { tab->buttonClicked (&tab->getSlot (0)->deleteButton); } },
        { "its adding undone, chain and all",
          [&]
          {
              while (h.undo.canUndo())
                  h.undo.undo();
          } },
        { "another object shown", [&] { tab->setTargetTree (other); } },
        { "its Space switched away",
          [&]
          {
              h.composition.setCurrentSpaceIndex (1);
              h.engine->setCurrentSpace (otherSpace);
              h.render (40);
              pump (300);
          } },
        { "moved below the Delay", [&] { tab->buttonClicked (&tab->getSlot (0)->downButton); }, true },
        { "the Delay moved above it", [&] { tab->buttonClicked (&tab->getSlot (1)->upButton); }, true },
        // Last: the looper is gone with the old document. Opening a session replaces it the same way.
        { "the document replaced by a new session", [&] { sessions.resetToNewSession(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a fresh document: the looper in the current Space with the plug-in.
        tab->setTargetTree (looper);
        if (h.composition.getCurrentSpaceIndex() != 0)
        {
            h.composition.setCurrentSpaceIndex (0);
            h.engine->setCurrentSpace (h.composition.getSpace (0));
            h.render (40);
            pump (300);
        }
        auto chain = looper.getChildWithName (TreeKeys::fxChain);
        if (!chain.isValid() || !chain.getChild (0).hasProperty (TreeKeys::pluginId))
        {
            h.undo.clearUndoHistory();
            looper.removeChild (chain, nullptr);
            tab->setTargetTree (looper);
            ASSERT_TRUE (addPluginAndDelay().isNotEmpty());
        }
        h.undo.beginNewTransaction();
        h.render (2);
        pump();
        const auto slotUuid = looper.getChildWithName (TreeKeys::fxChain).getChild (0)[TreeKeys::fxSlotUuid].toString();
        ASSERT_TRUE (openEditor (slotUuid));

        c.change();
        h.render (2);
        pump();
        if (c.processorStays)
        {
            ASSERT_NE (tab->getEditorWindow(), nullptr);
            EXPECT_EQ (&tab->getEditorWindow()->getProcessor(),
                       h.engine->findEffectProcessor (looper[TreeKeys::uuid].toString(), false, slotUuid));
            EXPECT_EQ (tab->getEditorSlotUuid(), slotUuid);
        }
        else
        {
            EXPECT_EQ (tab->getEditorWindow(), nullptr);
            EXPECT_TRUE (tab->getEditorSlotUuid().isEmpty());
        }
    }

    // The tab going takes its window with it.
    tab->setTargetTree (h.composition.getCurrentSpace().getChildWithName (TreeKeys::objects).getChild (0));
    pump();
}

TEST_F (PluginEditorWindowsDesktop, ItsCloseButtonAndTheTabsEndCloseIt)
{
    const auto slot = addPluginAndDelay();
    ASSERT_TRUE (openEditor (slot));
    tab->getEditorWindow()->closeButtonPressed();
    pump (100);
    EXPECT_EQ (tab->getEditorWindow(), nullptr);

    ASSERT_TRUE (openEditor (slot));
    juce::Component::SafePointer<juce::Component> window (tab->getEditorWindow());
    tab.reset();
    EXPECT_EQ (window.getComponent(), nullptr);

    // With the tab gone, the engine may destroy the processor freely.
    looper.removeChild (looper.getChildWithName (TreeKeys::fxChain), nullptr);
    h.render (2);
    pump();
}

// A real third-party plug-in, scanned out of process as the program does it,
// added through the tab, heard as its exposed parameter moves, and its own
// editor opened on the display and closed again.
TEST_F (PluginEditorWindowsDesktop, ADebianPluginIsAddedHeardAndShowsItsEditor)
{
    const juce::File bundle ("/usr/lib/vst3/ZamEQ2.vst3");
    if (!bundle.isDirectory())
        GTEST_SKIP() << "zam-plugins is not installed";

#if defined(__SANITIZE_ADDRESS__)
    // The plug-in's editor toolkit keeps allocations of its own that it never
    // frees before its library is unloaded: not this program's leaks.
    __lsan_disable();
#endif

    TempFolder temp;
    juce::PropertiesFile settings (temp / "Oskra.settings", UserSettings::makeOptions (ApplicationInfo::name));
    const auto folder = temp / "plugins";
    folder.createDirectory();
    bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true);
    // A plug-in that crashes while it loads: the scan blacklists it and the tab never loads it.
    const bool withCrashingPlugin = TestPlugins::available();
    if (withCrashingPlugin)
        TestPlugins::linkInto (folder, "Crash");
    PluginScanThread::Options options;
    options.scannerExecutable = DesktopSession::applicationExecutable();
    options.searchDefaultLocations = false;
    pluginManager.setScanOptions (options);
    pluginManager.setSearchPaths (juce::FileSearchPath (folder.getFullPathName()), &settings);

    // Scanned from the browser, as the user does with "Scan for Plugins".
    tab->showPluginBrowser();
    auto* browser = dialogs.lastDialog<PluginBrowserDialog>();
    ASSERT_NE (browser, nullptr);
    browser->startScan();
    const auto deadline = juce::Time::getMillisecondCounter() + 60000u;
    while (browser->isScanInProgress() && juce::Time::getMillisecondCounter() < deadline)
        pump (20);
    ASSERT_FALSE (browser->isScanInProgress());
    if (withCrashingPlugin)
    {
        ASSERT_EQ (browser->getBlacklistedFiles().size(), 1);
        EXPECT_TRUE (browser->getBlacklistedFiles()[0].contains ("Crash"));
        tab->onPluginChosen (std::make_unique<juce::PluginDescription> (
                                 PluginBrowserDialog::describeBlacklisted (browser->getBlacklistedFiles()[0]))
                                 .get());
        ASSERT_EQ (dialogs.warnings.size(), 1u);
        EXPECT_EQ (dialogs.warnings[0].first, "Plugin Load Error");
        EXPECT_FALSE (looper.getChildWithName (TreeKeys::fxChain).isValid());
    }
    int row = -1;
    for (int i = 0; i < browser->getFilteredPlugins().size(); ++i)
        if (browser->getFilteredPlugins()[i].name.containsIgnoreCase ("ZamEQ2"))
            row = i;
    ASSERT_GE (row, 0);
    browser->getListBox().selectRow (row);
    browser->confirmSelection();

    auto* selector = dialogs.lastDialog<PluginParamSelector>();
    ASSERT_NE (selector, nullptr);
    int gainRow = -1;
    for (int i = 0; i < selector->getRows().size(); ++i)
        if (selector->getRows()[i].name == "Master Gain")
            gainRow = i;
    ASSERT_GE (gainRow, 0);
    selector->toggleRow (gainRow);
    selector->confirm();
    h.render (4);
    pump();

    ASSERT_EQ (tab->getNumSlots(), 1);
    auto* slot = tab->getSlot (0);
    ASSERT_EQ (slot->sliders.size(), 1);
    EXPECT_EQ (slot->notFoundLabel, nullptr);

    const auto level = [&]
    {
        h.render (20);
        return SignalMeasure::rms (h.render (20), 0);
    };
    const double atDefault = level();
    slot->sliders[0]->setValue (slot->sliders[0]->getMaximum() * 0.9, juce::sendNotificationSync);
    const double boosted = level();
    EXPECT_GT (boosted, 1.5 * atDefault) << "the moved parameter is heard";

    // Its own editor, in a real window.
    ASSERT_TRUE (openEditor (slot->getEffectUuid()));
    EXPECT_TRUE (DesktopSession::waitForWindow (tab->getEditorWindow()->getName(), DesktopSession::stepTimeoutMs));
    EXPECT_GE (tab->getEditorWindow()->getWidth(), 100);
    tab->getEditorWindow()->closeButtonPressed();
    pump (200);
    EXPECT_EQ (tab->getEditorWindow(), nullptr);
}
} // namespace
