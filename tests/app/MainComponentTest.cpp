#include "support/MainComponentFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"
#include "support/MessageLoop.h"
#include "support/TestSignals.h"

// The main component without a window on the desktop: its layout, the window
// title it keeps, the close question and what it does with dialogs left open.
namespace
{
using MainComponentTest = MainComponentFixture;
constexpr int commandStatusMs = MainComponent::commandStatusIntervalMs;

struct LayoutCase
{
    int width, height;
    bool inspectorShown;
    juce::Rectangle<int> toolbar, canvas, inspector, transport, switcher;
    int rightReserve;
};

TEST_F (MainComponentTest, StripsTakeTheirPlacesAndTheInspectorGivesItsColumnBack)
{
    const LayoutCase cases[] = {
        { 1280,
          800,
          true,
          { 0, 0, 1280, 40 },
          { 0, 40, 1000, 684 },
          { 1000, 40, 280, 684 },
          { 0, 724, 1280, 40 },
          { 0, 764, 1280, 36 },
          280 },
        { 1280, 800, false, { 0, 0, 1280, 40 }, { 0, 40, 1280, 684 }, {}, { 0, 724, 1280, 40 }, { 0, 764, 1280, 36 }, 0 },
        { 640,
          360,
          true,
          { 0, 0, 640, 40 },
          { 0, 40, 360, 244 },
          { 360, 40, 280, 244 },
          { 0, 284, 640, 40 },
          { 0, 324, 640, 36 },
          280 },
        // Smaller than the strips: the later ones get what is left, down to nothing.
        { 200, 100, true, { 0, 0, 200, 40 }, { 0, 40, 0, 0 }, { 0, 40, 200, 0 }, { 0, 40, 200, 24 }, { 0, 64, 200, 36 }, 280 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.inspectorShown ? " shown" : " hidden"));
        auto main = makeMainComponent();
        if (!c.inspectorShown)
            main->toggleInspector();
        main->setSize (c.width, c.height);

        EXPECT_EQ (main->getToolbar().getBounds(), c.toolbar);
        EXPECT_EQ (main->getCanvas().getBounds(), c.canvas);
        EXPECT_EQ (main->getTransportBar().getBounds(), c.transport);
        EXPECT_EQ (main->getSwitcher().getBounds(), c.switcher);
        EXPECT_EQ (main->getSwitcher().getRightReserve(), c.rightReserve);
        EXPECT_EQ (main->getInspector().isVisible(), c.inspectorShown);
        if (c.inspectorShown)
        {
            EXPECT_EQ (main->getInspector().getBounds(), c.inspector);
        }
    }
}

TEST_F (MainComponentTest, ShowingTheInspectorAgainRestoresItsColumn)
{
    auto main = makeMainComponent();
    main->setSize (1280, 800);
    main->toggleInspector();
    main->toggleInspector();

    EXPECT_TRUE (main->getInspector().isVisible());
    EXPECT_EQ (main->getInspector().getBounds(), juce::Rectangle<int> (1000, 40, 280, 684));
    EXPECT_EQ (main->getCanvas().getWidth(), 1000);
    EXPECT_EQ (main->getSwitcher().getRightReserve(), 280);
}

TEST_F (MainComponentTest, TheWindowTitleFollowsTheSessionNameAndUnsavedChanges)
{
    auto main = makeMainComponent();
    juce::DocumentWindow window ("Oskra", juce::Colours::black, 0, false);
    window.setContentNonOwned (main.get(), true);
    EXPECT_EQ (window.getName(), "Untitled - Oskra");

    main->getComposition().setName ("Changed");
    EXPECT_EQ (window.getName(), "Untitled * - Oskra");

    bool saved = false;
    main->getSessionManager().saveSessionTo (temp / "My.Song.kivren", [&] (bool ok) { saved = ok; });
    ASSERT_TRUE (saved);
    EXPECT_EQ (window.getName(), "My.Song - Oskra");

    main->getUndoManager().undo();
    EXPECT_EQ (window.getName(), "My.Song * - Oskra");

    main->getSessionManager().resetToNewSession();
    EXPECT_EQ (window.getName(), "Untitled - Oskra");
    window.clearContentComponent();
}

// Pressing close again while "Save Session?" is open asks nothing more and
// answers nothing: only the open question decides.
TEST_F (MainComponentTest, AskingToCloseTwiceShowsOneQuestion)
{
    auto main = makeMainComponent();
    main->getComposition().setName ("Unsaved");

    juce::Array<bool> answers;
    main->checkUnsavedChanges ([&] (bool mayClose) { answers.add (mayClose); });
    main->checkUnsavedChanges ([&] (bool mayClose) { answers.add (mayClose); });
    main->checkUnsavedChanges ([&] (bool mayClose) { answers.add (mayClose); });
    EXPECT_EQ (dialogs->shown, juce::StringArray ({ "question" }));
    EXPECT_TRUE (main->isAskingToClose());

    ASSERT_TRUE (dialogs->answerQuestion (SessionDialogs::SaveChoice::cancel));
    EXPECT_EQ (answers, juce::Array<bool> ({ false }));
    EXPECT_EQ (main->getComposition().getName(), "Unsaved");

    // Once answered, the next request asks again.
    main->checkUnsavedChanges ([&] (bool mayClose) { answers.add (mayClose); });
    ASSERT_TRUE (dialogs->answerQuestion (SessionDialogs::SaveChoice::dontSave));
    EXPECT_EQ (answers, juce::Array<bool> ({ false, true }));
    EXPECT_FALSE (main->isAskingToClose());
}

// A session that a later launch hands over while a question is open waits for
// its answer: questions never stack, the stale one cannot save the session
// that opened meanwhile, and once the window agreed to close nothing opens.
TEST_F (MainComponentTest, ASessionFromALaunchWaitsUntilOpenQuestionsAndDialogsAreAnswered)
{
    auto main = makeMainComponent();
    auto& sessions = main->getSessionManager();
    auto& composition = main->getComposition();
    const auto saveAs = [&] (const juce::String& name)
    {
        composition.setName (name);
        bool saved = false;
        sessions.saveSessionTo (temp / (name + ".kivren"), [&] (bool ok) { saved = ok; });
        EXPECT_TRUE (saved);
        return temp / (name + ".kivren");
    };
    const auto handed = saveAs ("Handed");
    const auto other = saveAs ("Other");
    const auto letTheWindowRefresh = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (2 * commandStatusMs + 50); };

    composition.setName ("Unsaved");
    dialogs->shown.clear();
    juce::Array<bool> mayClose;
    main->checkUnsavedChanges ([&] (bool answer) { mayClose.add (answer); });
    main->openSessionFromLaunch (handed);
    letTheWindowRefresh();
    EXPECT_EQ (dialogs->shown, juce::StringArray ({ "question" })) << "a second question was stacked on the first";

    // "Cancel" keeps the program; then the handed-over session asks its own question.
    ASSERT_TRUE (dialogs->answerNewestQuestion (SessionDialogs::SaveChoice::cancel));
    EXPECT_EQ (mayClose, juce::Array<bool> ({ false }));
    ASSERT_TRUE (runUntil ([&] { return dialogs->shown.size() == 2; }));
    ASSERT_TRUE (dialogs->answerNewestQuestion (SessionDialogs::SaveChoice::dontSave));
    EXPECT_EQ (sessions.getSessionFolder(), handed);

    // Any other dialog of the window holds it back too, until it closes.
    juce::Component preferences;
    preferences.enterModalState (false);
    main->openSessionFromLaunch (other);
    letTheWindowRefresh();
    EXPECT_EQ (sessions.getSessionFolder(), handed);
    preferences.exitModalState (0);
    EXPECT_TRUE (runUntil ([&] { return sessions.getSessionFolder() == other; }));

    // Agreed to close: a session handed over meanwhile no longer opens.
    composition.setName ("Unsaved again");
    main->checkUnsavedChanges ([&] (bool answer) { mayClose.add (answer); });
    main->openSessionFromLaunch (handed);
    ASSERT_TRUE (dialogs->answerNewestQuestion (SessionDialogs::SaveChoice::dontSave));
    EXPECT_EQ (mayClose, juce::Array<bool> ({ false, true }));
    main->openSessionFromLaunch (handed);
    letTheWindowRefresh();
    EXPECT_EQ (dialogs->shown.size(), 3);
    EXPECT_EQ (sessions.getSessionFolder(), other);
    EXPECT_FALSE (sessions.isAsking());
}

TEST_F (MainComponentTest, SwitchingOrLoadingASpaceClearsTheSelection)
{
    auto main = makeMainComponent();
    auto& composition = main->getComposition();
    composition.insertSpace (createDefaultSpace ("Second", juce::Colours::red), -1);

    main->getSelectionManager().selectOnly ("some-object");
    composition.setCurrentSpaceIndex (1);
    EXPECT_TRUE (main->getSelectionManager().getSelectedUuids().empty());

    main->getSelectionManager().selectOnly ("some-object");
    main->getSessionManager().resetToNewSession();
    EXPECT_TRUE (main->getSelectionManager().getSelectedUuids().empty());
}

// A dialog on the desktop that works on the document: when the program goes,
// it is dismissed (its callback told so) and deleted while the document still exists.
TEST_F (MainComponentTest, DialogsLeftOpenAreClosedBeforeTheDocumentGoes)
{
    struct DocumentDialog final : juce::Component
    {
        DocumentDialog (MainComponent& owner, juce::StringArray& eventLog)
            : main (&owner)
            , log (eventLog)
        {
        }

        ~DocumentDialog() override
        {
            log.add (main != nullptr ? "deleted, document was " + main->getComposition().getName()
                                     : juce::String ("deleted after the main component"));
        }

        juce::WeakReference<MainComponent> main;
        juce::StringArray& log;
    };

    juce::StringArray log;
    auto main = makeMainComponent();
    main->getComposition().setName ("Live");
    juce::WeakReference<MainComponent> weakMain (main.get());

    auto* dialog = new DocumentDialog (*main, log);
    dialog->enterModalState (false,
                             juce::ModalCallbackFunction::create (
                                 [&log, weakMain] (int result) {
                                     log.add ("answered " + juce::String (result)
                                              + (weakMain != nullptr ? " while open" : " after the main component"));
                                 }),
                             true);

    main.reset();
    EXPECT_EQ (log, juce::StringArray ({ "answered 0 while open", "deleted, document was Live" }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace

// A session whose sounds cannot all be read still opens whole; one warning
// names the files that stay silent, and a session that reads well says nothing.
namespace
{
TEST_F (MainComponentTest, OpeningASessionWithUnreadableSoundsOpensItAndNamesThem)
{
    auto main = makeMainComponent();
    const auto tone = temp / "tone.wav";
    ASSERT_TRUE (TestSignals::writeWav (tone, TestSignals::sine (1, 4800, 440.0, 48000.0, 0.5f), 48000.0));
    const auto notes = temp / "notes.wav";
    ASSERT_TRUE (notes.replaceWithText ("not a sound"));

    auto objects = main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    for (const auto& [name, file] : { std::pair (juce::String ("Good"), tone), std::pair (juce::String ("Bad"), notes) })
    {
        auto looper = createDefaultSpaceObject (name, (int) ObjectType::WaveLooper);
        looper.setProperty (TreeKeys::audioFile, file.getFullPathName(), nullptr);
        objects.appendChild (looper, nullptr);
    }

    const auto folder = temp / "Mixed.kivren";
    bool saved = false;
    main->getSessionManager().saveSessionTo (folder, [&] (bool ok) { saved = ok; });
    ASSERT_TRUE (saved);
    dialogs->shown.clear();

    ASSERT_TRUE (main->getSessionManager().loadSessionFrom (folder));

    // The window is usable at once: the sounds are read in the background,
    // the transport bar says how far that has come, and the warning waits
    // until every sound has been tried.
    EXPECT_TRUE (dialogs->shown.isEmpty()) << dialogs->shown.joinIntoString ("\n");
    auto& reading = main->getTransportBar().getSoundReadingLabel();
    main->getTransportBar().refresh();
    EXPECT_TRUE (reading.isVisible());
    EXPECT_TRUE (reading.getText().startsWith ("Reading sounds: 0 of 2")) << reading.getText();

    ASSERT_TRUE (runUntil ([&] { return !dialogs->shown.isEmpty(); }));
    ASSERT_EQ (dialogs->shown.size(), 1) << dialogs->shown.joinIntoString ("\n");
    const auto& shown = dialogs->shown[0];
    EXPECT_TRUE (shown.startsWith ("warning " + juce::String (SessionManager::unreadableSoundsTitle) + "|")) << shown;
    EXPECT_TRUE (shown.contains ("notes.wav")) << shown;
    EXPECT_FALSE (shown.contains ("tone.wav")) << shown;
    EXPECT_EQ (main->getSessionManager().getUnreadableSounds().size(), 1);
    EXPECT_EQ (main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects).getNumChildren(), 2);
    main->getTransportBar().refresh();
    EXPECT_FALSE (reading.isVisible());

    // The good sound plays.
    for (const auto& object : main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects))
    {
        const auto* sound = main->getAudioEngine().getSoundEngine (object[TreeKeys::uuid].toString());
        ASSERT_NE (sound, nullptr);
        EXPECT_EQ (sound->getAudio().getNumSamples(), object[TreeKeys::name].toString() == "Good" ? 4800 : 0);
    }

    // Without the unreadable object the same session opens in silence.
    auto loaded = main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    for (int i = loaded.getNumChildren(); --i >= 0;)
        if (loaded.getChild (i)[TreeKeys::name].toString() == "Bad")
            loaded.removeChild (i, nullptr);
    main->getSessionManager().saveSessionTo (folder, [&] (bool ok) { saved = ok; });
    ASSERT_TRUE (saved);
    dialogs->shown.clear();
    ASSERT_TRUE (main->getSessionManager().loadSessionFrom (folder));
    ASSERT_TRUE (runUntil ([&] { return main->getAudioEngine().getSoundReadingProgress().isIdle(); }));
    EXPECT_TRUE (dialogs->shown.isEmpty()) << dialogs->shown.joinIntoString ("\n");
}
} // namespace

// Five copies of a compressed silence, a few kilobytes each on disk but many
// megabytes decoded: the sounds that would take the session past its memory
// budget are named in the one warning, and the rest play.
namespace
{
TEST_F (MainComponentTest, SoundsPastTheMemoryBudgetAreNamedAndTheRestPlay)
{
    auto main = makeMainComponent();
    auto& engine = main->getAudioEngine();
    const auto bomb = temp / "quiet.flac";
    ASSERT_TRUE (TestSignals::writeSilentFlac (bomb, 2, 20.0, 48000.0));
    ASSERT_LT (bomb.getSize(), 100 * 1024);
    const juce::int64 decodedBytes = 2 * 20 * 48000 * 4;

    auto objects = main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    for (int i = 0; i < 5; ++i)
    {
        const auto copy = temp / ("quiet" + juce::String (i) + ".flac");
        ASSERT_TRUE (bomb.copyFileTo (copy));
        auto looper = createDefaultSpaceObject ("Copy " + juce::String (i), (int) ObjectType::WaveLooper);
        looper.setProperty (TreeKeys::audioFile, copy.getFullPathName(), nullptr);
        objects.appendChild (looper, nullptr);
    }

    const auto folder = temp / "Quiet.kivren";
    bool saved = false;
    main->getSessionManager().saveSessionTo (folder, [&] (bool ok) { saved = ok; });
    ASSERT_TRUE (saved);

    engine.setDecodedAudioBudget (decodedBytes * 5 / 2);
    dialogs->shown.clear();
    ASSERT_TRUE (main->getSessionManager().loadSessionFrom (folder));
    ASSERT_TRUE (runUntil ([&] { return !dialogs->shown.isEmpty(); }));

    ASSERT_EQ (dialogs->shown.size(), 1) << dialogs->shown.joinIntoString ("\n");
    const auto& shown = dialogs->shown[0];
    EXPECT_TRUE (shown.startsWith ("warning " + juce::String (SessionManager::unreadableSoundsTitle) + "|")) << shown;
    EXPECT_EQ (main->getSessionManager().getUnreadableSounds().size(), 3) << shown;
    EXPECT_TRUE (shown.contains ("of memory")) << shown;
    EXPECT_LE (engine.getDecodedAudioBytes(), engine.getDecodedAudioBudget());
    EXPECT_EQ (engine.getDecodedAudioBytes(), 2 * decodedBytes);

    int sounding = 0;
    for (const auto& object : main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects))
    {
        const auto* sound = engine.getSoundEngine (object[TreeKeys::uuid].toString());
        ASSERT_NE (sound, nullptr);
        const bool named = shown.contains (juce::File (object[TreeKeys::audioFile].toString()).getFileName());
        EXPECT_NE (sound->getAudio().getNumSamples() > 0, named) << object[TreeKeys::name].toString();
        sounding += sound->getAudio().getNumSamples() > 0 ? 1 : 0;
    }
    EXPECT_EQ (sounding, 2);
}
} // namespace

// What is saved is what is heard. A looper plays an outside take; the take
// is replaced on disk between two saves (within one second, at the same
// size): the program hears the new take by itself within seconds, the
// next save keeps a copy of it, and the reopened session sounds the same. A
// take rewritten into something unreadable leaves the looper silent, as the
// reopened session would be.
namespace
{
TEST_F (MainComponentTest, ATakeReplacedOnDiskIsHeardAsTheSaveKeepsIt)
{
    auto main = makeMainComponent();
    auto& engine = main->getAudioEngine();
    const auto take = temp / "outside/take.wav";
    ASSERT_TRUE (take.getParentDirectory().createDirectory());
    ASSERT_TRUE (TestSignals::writeWav (take, TestSignals::dc (1, 4800, 0.25f), 48000.0, 16));

    auto looper = createDefaultSpaceObject ("Take", (int) ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::audioFile, take.getFullPathName(), nullptr);
    main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (looper, nullptr);
    const auto uuid = looper[TreeKeys::uuid].toString();

    const auto heard = [&]
    {
        const auto* sound = engine.getSoundEngine (uuid);
        return sound != nullptr && sound->getAudio().getNumSamples() > 100 ? sound->getAudio().getSample (0, 100) : 0.0f;
    };
    const auto savedAndReopened = [&]
    {
        const auto folder = temp / "Take.kivren";
        bool saved = false;
        main->getSessionManager().saveSessionTo (folder, [&] (bool ok) { saved = ok; });
        EXPECT_TRUE (saved);
        const auto document = ValueTreeJson::fromJsonString (
            ValueTreeJson::readLimitedFile (folder.getChildFile (SessionManager::sessionFileName)));
        const auto stored = document.getChildWithName (TreeKeys::kivren)
                                .getChild (0)
                                .getChildWithName (TreeKeys::objects)
                                .getChild (0)[TreeKeys::audioFile]
                                .toString();
        const auto copy = TestSignals::readAudioFile (folder.getChildFile (stored));
        return copy.getNumSamples() > 100 ? copy.getSample (0, 100) : 0.0f;
    };

    ASSERT_TRUE (runUntil ([&] { return std::abs (heard() - 0.25f) < 1.0e-3f; })) << "the take is read in the background";
    EXPECT_NEAR (savedAndReopened(), 0.25f, 1.0e-3);

    // Replaced at once: same length, same size, same second.
    const auto before = take.getLastModificationTime();
    ASSERT_TRUE (TestSignals::writeWav (take, TestSignals::dc (1, 4800, -0.5f), 48000.0, 16));
    take.setLastModificationTime (before);

    EXPECT_TRUE (runUntil ([&] { return std::abs (heard() + 0.5f) < 1.0e-3f; })) << "the new take is heard without a save";
    EXPECT_NEAR (savedAndReopened(), -0.5f, 1.0e-3);

    // Replaced again, and saved at once: the save itself reads it again.
    ASSERT_TRUE (TestSignals::writeWav (take, TestSignals::dc (1, 4800, 0.125f), 48000.0, 16));
    take.setLastModificationTime (before);
    EXPECT_NEAR (savedAndReopened(), 0.125f, 1.0e-3);
    EXPECT_NEAR (heard(), 0.125f, 1.0e-3);

    // No longer audio: silent now, as when the session is opened again.
    ASSERT_TRUE (take.replaceWithText ("the take was lost"));
    bool saved = false;
    main->getSessionManager().saveSessionTo (temp / "Take.kivren", [&] (bool ok) { saved = ok; });
    EXPECT_TRUE (saved);
    EXPECT_EQ (heard(), 0.0f);
    ASSERT_TRUE (main->getSessionManager().loadSessionFrom (temp / "Take.kivren"));
    ASSERT_TRUE (runUntil ([&] { return engine.getSoundReadingProgress().isIdle(); }));
    EXPECT_EQ (heard(), 0.0f);
}
} // namespace
