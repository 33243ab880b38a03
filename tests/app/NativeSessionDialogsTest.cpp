/*
 * Opens the session dialogs inside the test process, answers them by button, key or ending their
 * modal state, and checks what the callbacks receive. A dialog is found as the front entry of
 * JUCE's modal component list, which the whole process shares, so the fixture empties that list
 * after a test. Answers to a closed box travel through the message loop: the tests pump messages
 * until the result shows, and where they count answers they usually pump once more, so that a
 * second answer would be noticed.
 */
#include "app/NativeSessionDialogs.h"
#include "support/InProcessWindows.h"
#include "support/MessageLoop.h"
#include "support/RecordingSessionEngine.h"

#include "model/Composition.h"
#include "model/SessionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// The real dialogs, opened on the test display and answered programmatically.
namespace
{
using SaveChoice = SessionDialogs::SaveChoice;

// Index 0 is the front modal component. Null means either that nothing is modal or that the front
// component is of another type.
template <typename ComponentType>
ComponentType* topModal()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    return manager->getNumModalComponents() > 0 ? dynamic_cast<ComponentType*> (manager->getModalComponent (0)) : nullptr;
}

// The button texts from left to right.
juce::StringArray buttonTexts (juce::Component& box)
{
    std::vector<juce::TextButton*> buttons;

    for (auto* c : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (c))
            buttons.push_back (button);

    // The order of the children need not be their order on screen, so the x position decides.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

    juce::StringArray texts;
    for (auto* button : buttons)
        texts.add (button->getButtonText());
    return texts;
}
} // namespace

struct NativeSessionDialogsTest : ::testing::Test
{
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs.
        if (!InProcessWindows::prepare())
            GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";
    }

    void TearDown() override
    {
        // Nothing may stay open for the next test.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
        {
            // Ending the modal state only queues the completion callbacks, so messages are
            // delivered before the next component is looked at.
            modal->exitModalState (0);
            deliverPendingMessages();
        }
    }
};

// The platform's own three-button box numbers its answers differently from
// the button order; the question must map every way of closing it right.
TEST_F (NativeSessionDialogsTest, EachWayOfAnsweringTheQuestionMeansWhatItSays)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::AlertWindow&)> answer;
        SaveChoice expected;
    };

    // Escape is sent through the Component base, where keyPressed is public. It has no button of
    // its own and must give the same answer as Cancel.
    const Case cases[] = {
        { "Save", [] (juce::AlertWindow& box) { box.triggerButtonClick ("Save"); }, SaveChoice::save },
        { "Don't Save", [] (juce::AlertWindow& box) { box.triggerButtonClick ("Don't Save"); }, SaveChoice::dontSave },
        { "Cancel", [] (juce::AlertWindow& box) { box.triggerButtonClick ("Cancel"); }, SaveChoice::cancel },
        { "Escape",
          [] (juce::AlertWindow& box)
          { static_cast<juce::Component&> (box).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
          SaveChoice::cancel },
    };

    // One object asks all the questions in turn, so each round after the first also shows that it
    // can ask again once answered.
    NativeSessionDialogs dialogs;

    for (const auto& c : cases)
    {
        int answers = 0;
        std::optional<SaveChoice> answer;
        dialogs.askToSaveChanges (
            [&] (SaveChoice choice)
            {
                ++answers;
                answer = choice;
            });

        // No messages are pumped between asking and this lookup, so the box has to be modal by the
        // time askToSaveChanges returns.
        auto* box = topModal<juce::AlertWindow>();
        ASSERT_NE (box, nullptr) << c.name;
        EXPECT_EQ (box->getName(), "Save Session?");
        EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "Save", "Don't Save", "Cancel" }));
        EXPECT_TRUE (box->isShowing());

        c.answer (*box);
        ASSERT_TRUE (runUntil ([&] { return answers > 0; })) << c.name;
        // The wait above ends at the first answer. Delivering what is still queued lets a second
        // one raise the count to 2 before it is checked.
        deliverPendingMessages();

        EXPECT_EQ (answers, 1) << c.name;
        EXPECT_EQ (*answer, c.expected) << c.name;
        EXPECT_EQ (topModal<juce::AlertWindow>(), nullptr) << c.name;
    }
}

// Asked before a save as writes over a session that exists: only "Replace"
// lets it go on; Escape cancels.
TEST_F (NativeSessionDialogsTest, TheReplaceQuestionNamesTheSessionAndOnlyReplaceAgrees)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::AlertWindow&)> answer;
        bool expected;
    };

    const Case cases[] = {
        { "Replace", [] (juce::AlertWindow& box) { box.triggerButtonClick ("Replace"); }, true },
        { "Cancel", [] (juce::AlertWindow& box) { box.triggerButtonClick ("Cancel"); }, false },
        { "Escape",
          [] (juce::AlertWindow& box)
          { static_cast<juce::Component&> (box).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
          false },
    };

    NativeSessionDialogs dialogs;
    const juce::File folder ("/home/someone/Songs/Live Set.kivren");

    for (const auto& c : cases)
    {
        int answers = 0;
        // Starts as the opposite of the expected answer, so the callback has to change it: in the
        // "Replace" case it begins false and must become true.
        bool answer = !c.expected;
        dialogs.askToReplaceSession (folder,
                                     [&] (bool replace)
                                     {
                                         ++answers;
                                         answer = replace;
                                     });

        auto* box = topModal<juce::AlertWindow>();
        ASSERT_NE (box, nullptr) << c.name;
        EXPECT_EQ (box->getName(), "Replace Session?");
        EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "Replace", "Cancel" }));

        c.answer (*box);
        ASSERT_TRUE (runUntil ([&] { return answers > 0; })) << c.name;
        // Keeps the loop running for 50 ms after the first answer, so that a repeated one would be
        // counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (answers, 1) << c.name;
        EXPECT_EQ (answer, c.expected) << c.name;
        EXPECT_EQ (topModal<juce::AlertWindow>(), nullptr) << c.name;
    }
}

TEST_F (NativeSessionDialogsTest, AChooserClosedWithoutChoosingAnswersWithNoFile)
{
    NativeSessionDialogs dialogs;
    int answers = 0;
    std::optional<juce::File> chosen;

    dialogs.chooseSessionToOpen (juce::File::getSpecialLocation (juce::File::tempDirectory),
                                 [&] (const juce::File& f)
                                 {
                                     ++answers;
                                     chosen = f;
                                 });

    // This is JUCE's own chooser window. When the platform's native dialog is shown instead, there
    // is no such component to close from here, and the test is skipped.
    auto* box = topModal<juce::FileChooserDialogBox>();

    if (box == nullptr)
        GTEST_SKIP() << "the system's own file dialog is in use";

    EXPECT_EQ (box->getName(), "Open Session...");
    box->exitModalState (0);

    ASSERT_TRUE (runUntil ([&] { return answers > 0; }));
    // A default-constructed File stands for "nothing chosen". The optional holds a value here
    // because the wait above required an answer.
    EXPECT_EQ (*chosen, juce::File());
}

// Opening a chooser while another is open closes the first one; whoever
// waited for it still gets exactly one answer.
TEST_F (NativeSessionDialogsTest, AReplacedChooserAnswersOnceAsCancelled)
{
    NativeSessionDialogs dialogs;
    int firstAnswers = 0, secondAnswers = 0;
    // Starts as a real path, so finding it empty later proves that the callback delivered the
    // empty file.
    juce::File firstChoice (juce::File::getSpecialLocation (juce::File::tempDirectory));

    dialogs.chooseSessionToOpen (juce::File::getSpecialLocation (juce::File::tempDirectory),
                                 [&] (const juce::File& f)
                                 {
                                     ++firstAnswers;
                                     firstChoice = f;
                                 });
    dialogs.chooseSessionToSave (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Untitled.kivren"),
                                 [&] (const juce::File&) { ++secondAnswers; });

    // Checked before any messages are pumped: the first chooser's answer must arrive during the
    // call that opens the second.
    EXPECT_EQ (firstAnswers, 1);
    EXPECT_EQ (firstChoice, juce::File());

    if (auto* box = topModal<juce::FileChooserDialogBox>())
    {
        EXPECT_EQ (box->getName(), "Save Session As...");
        box->exitModalState (0);
        ASSERT_TRUE (runUntil ([&] { return secondAnswers > 0; }));
    }

    deliverPendingMessages();
    EXPECT_EQ (firstAnswers, 1);
    // At most one rather than exactly one, because with a native dialog the block above is skipped
    // and the second chooser may still be unanswered.
    EXPECT_LE (secondAnswers, 1);
}

TEST_F (NativeSessionDialogsTest, TheOpenFailedWarningShowsItsTitleAndOneButton)
{
    NativeSessionDialogs dialogs;
    dialogs.showWarning ("Open Failed", "Could not load session from:\n/somewhere/Song.kivren");

    juce::AlertWindow* box = nullptr;
    // Polls for the box, so the warning may also appear only after messages have been handled.
    ASSERT_TRUE (runUntil ([&] { return (box = topModal<juce::AlertWindow>()) != nullptr; }));
    EXPECT_EQ (box->getName(), "Open Failed");
    EXPECT_EQ (box->getNumButtons(), 1);

    box->exitModalState (0);
    EXPECT_TRUE (runUntil ([] { return topModal<juce::AlertWindow>() == nullptr; }));
}

// The window that owns the session manager may close while the question is
// open; the question then goes away and its answer changes nothing.
TEST_F (NativeSessionDialogsTest, AQuestionLeftOpenWhenTheManagerGoesDoesNothing)
{
    juce::UndoManager undoManager;
    Composition composition (&undoManager);
    RecordingSessionEngine engine;
    // The manager takes ownership of the dialogs. The composition and the engine are declared
    // first and so outlive it.
    auto sessions = std::make_unique<SessionManager> (composition, engine, nullptr, std::make_unique<NativeSessionDialogs>());

    // Unsaved changes are what make newSession ask before it goes on.
    sessions->setDirty (true);
    int answers = 0;
    sessions->newSession ([&] (bool) { ++answers; });
    ASSERT_NE (topModal<juce::AlertWindow>(), nullptr);

    // Destroys the manager, and the dialogs with it, while the question is open. Messages are then
    // delivered so that an answer still queued would show up.
    sessions.reset();
    deliverPendingMessages();

    EXPECT_EQ (topModal<juce::AlertWindow>(), nullptr);
    // Here the callback is dropped altogether, unlike withdrawn questions, which answer cancel.
    EXPECT_EQ (answers, 0);
    EXPECT_TRUE (engine.calls.isEmpty());
}

// When the document they ask about is replaced, the open questions close on
// the screen and each answers once, as cancelled.
TEST_F (NativeSessionDialogsTest, WithdrawnQuestionsCloseAndAnswerCancel)
{
    NativeSessionDialogs dialogs;
    juce::Array<SaveChoice> answers;

    for (int i = 0; i < 2; ++i)
        dialogs.askToSaveChanges ([&] (SaveChoice choice) { answers.add (choice); });
    // A second question does not replace the first, as a second chooser does: both stay open, so
    // withdrawing has to close two boxes.
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    dialogs.withdrawOpenDialogs();
    // Waits for both answers, then delivers the remaining messages, so a third would make the
    // array differ from the expected pair.
    ASSERT_TRUE (runUntil ([&] { return answers.size() == 2; }));
    deliverPendingMessages();

    EXPECT_EQ (answers, juce::Array<SaveChoice> ({ SaveChoice::cancel, SaveChoice::cancel }));
    EXPECT_EQ (topModal<juce::AlertWindow>(), nullptr);
}
