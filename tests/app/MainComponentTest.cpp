#include "support/MainComponentFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "support/TestSignals.h"

// The main component without a window on the desktop: its layout, the window
// title it keeps, the close question and what it does with dialogs left open.
namespace
{
using MainComponentTest = MainComponentFixture;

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
    ASSERT_EQ (dialogs->shown.size(), 1) << dialogs->shown.joinIntoString ("\n");
    const auto& shown = dialogs->shown[0];
    EXPECT_TRUE (shown.startsWith ("warning " + juce::String (SessionManager::unreadableSoundsTitle) + "|")) << shown;
    EXPECT_TRUE (shown.contains ("notes.wav")) << shown;
    EXPECT_FALSE (shown.contains ("tone.wav")) << shown;
    EXPECT_EQ (main->getSessionManager().getUnreadableSounds().size(), 1);
    EXPECT_EQ (main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects).getNumChildren(), 2);

    // Without the unreadable object the same session opens in silence.
    auto loaded = main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    for (int i = loaded.getNumChildren(); --i >= 0;)
        if (loaded.getChild (i)[TreeKeys::name].toString() == "Bad")
            loaded.removeChild (i, nullptr);
    main->getSessionManager().saveSessionTo (folder, [&] (bool ok) { saved = ok; });
    ASSERT_TRUE (saved);
    dialogs->shown.clear();
    ASSERT_TRUE (main->getSessionManager().loadSessionFrom (folder));
    EXPECT_TRUE (dialogs->shown.isEmpty()) << dialogs->shown.joinIntoString ("\n");
}
} // namespace
