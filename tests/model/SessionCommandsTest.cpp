#include "model/DefaultNodes.h"
#include "model/SettingsKeys.h"
#include "model/TreeKeys.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/SessionFixture.h"

namespace
{
using Choice = SessionDialogs::SaveChoice;

// A recorded warning has its title before the bar and its message after it. Comparing the whole
// text pins the folder path and the reason as well as the title.
juce::String openFailedWarning (const juce::File& folder)
{
    return "warning Open Failed|Could not load session from:\n" + folder.getFullPathName() + "\n\nIts session.json is missing.";
}
} // namespace

using SessionCommands = SessionFixture;

// The question asked before unsaved work would be lost: each answer does what
// its button says, and the caller learns whether it may go on.
TEST_F (SessionCommands, TheUnsavedChangesQuestionDoesWhatEachAnswerSays)
{
    struct Case
    {
        const char* name;
        bool hasFolder;
        Choice answer;
        int chooserAnswer; // -1: no chooser expected, 0: cancel it, 1: choose a folder
        bool expectedResult;
        bool expectSaved;
    };

    const Case cases[] = {
        { "Save into the session's folder", true, Choice::save, -1, true, true },
        { "Save a session never saved, folder chosen", false, Choice::save, 1, true, true },
        { "Save a session never saved, chooser cancelled", false, Choice::save, 0, false, false },
        { "Don't Save", true, Choice::dontSave, -1, true, false },
        { "Cancel", true, Choice::cancel, -1, false, false },
    };

    for (const auto& c : cases)
    {
        // A folder named after the case keeps the file of an earlier case from satisfying the
        // checks of a later one.
        const auto folder = temp / (juce::String (c.name) + ".kivren");
        sessions->resetToNewSession();

        if (c.hasFolder)
            saveTo (folder);

        // The case name becomes the edited text, so searching session.json for it below tells
        // whether this very edit was written.
        edit (c.name);
        dialogs->shown.clear();

        Completion done;
        sessions->confirmDiscardChanges (done.callback());
        EXPECT_EQ (done.calls(), 0) << c.name; // waits for the answer
        ASSERT_TRUE (dialogs->answerQuestion (c.answer)) << c.name;

        if (c.chooserAnswer >= 0)
        {
            // The question stays in the list as entry 0, so the chooser it leads to is entry 1.
            ASSERT_EQ (dialogs->shown.size(), 2) << c.name;
            EXPECT_TRUE (dialogs->shown[1].startsWith ("save ")) << c.name;
            ASSERT_TRUE (dialogs->choose (c.chooserAnswer == 1 ? folder : juce::File())) << c.name;
        }

        EXPECT_EQ (dialogs->shown.size(), c.chooserAnswer >= 0 ? 2 : 1) << c.name;
        EXPECT_EQ (done.calls(), 1) << c.name;
        EXPECT_EQ (done.result(), c.expectedResult) << c.name;
        EXPECT_EQ (sessions->isDirty(), !c.expectSaved) << c.name;

        // A missing file loads as empty text, so the case that never gets a folder also counts as
        // not saved.
        const bool fileHoldsEdit = folder.getChildFile ("session.json").loadFileAsString().contains (c.name);
        EXPECT_EQ (fileHoldsEdit, c.expectSaved) << c.name;
    }
}

TEST_F (SessionCommands, WithNothingUnsavedNoQuestionIsAskedAndCommandsFinishAtOnce)
{
    Completion confirmed;
    sessions->confirmDiscardChanges (confirmed.callback());
    EXPECT_EQ (confirmed.calls(), 1);
    EXPECT_TRUE (confirmed.result());

    // A second Space is added and saved, so a count of one after newSession proves that the
    // document was replaced although nothing was asked.
    composition.insertSpace (createDefaultSpace ("Space 2", juce::Colour (DefaultNodes::spaceColourArgb)), -1);
    saveTo (temp / "Song.kivren");

    Completion created;
    sessions->newSession (created.callback());
    EXPECT_EQ (created.calls(), 1); // before newSession returned
    EXPECT_TRUE (created.result());
    EXPECT_EQ (composition.getSpaceCount(), 1);
    EXPECT_EQ (sessions->getSessionName(), "Untitled");
    EXPECT_TRUE (dialogs->shown.isEmpty());
}

TEST_F (SessionCommands, NewSessionAfterDontSaveGivesAnUntitledDefaultDocument)
{
    saveTo (temp / "Song.kivren");
    edit ("unsaved");

    Completion done;
    sessions->newSession (done.callback());
    ASSERT_TRUE (dialogs->answerQuestion (Choice::dontSave));

    EXPECT_EQ (done.calls(), 1);
    EXPECT_TRUE (done.result());
    EXPECT_EQ (composition.getName(), DefaultNodes::compositionName);
    EXPECT_EQ (sessions->getSessionFolder(), juce::File());
    EXPECT_EQ (sessions->getSessionName(), "Untitled");
    EXPECT_FALSE (sessions->isDirty());
    // The stored file has to keep its old content: Don't Save may drop the edit from memory but
    // must not write it.
    EXPECT_EQ ((temp / "Song.kivren/session.json").loadFileAsString().contains ("unsaved"), false);
}

TEST_F (SessionCommands, CancellingTheQuestionOrItsSaveChooserKeepsTheDocument)
{
    edit ("precious");

    // Both rounds use the same document. The first must leave it unsaved, or the second would get
    // no question to answer.
    for (const bool viaChooser : { false, true })
    {
        Completion done;
        sessions->newSession (done.callback());
        ASSERT_TRUE (dialogs->answerQuestion (viaChooser ? Choice::save : Choice::cancel));

        if (viaChooser)
        {
            ASSERT_TRUE (dialogs->cancelChooser());
        }

        EXPECT_EQ (done.calls(), 1);
        EXPECT_FALSE (done.result());
        EXPECT_EQ (composition.getName(), "precious");
        EXPECT_TRUE (sessions->isDirty());
        // The undo history has to survive too; a command that reset the document and then put the
        // name back would fail here.
        EXPECT_TRUE (undoManager.canUndo());
    }
}

// The answer acts on the document as it is when the answer comes.
TEST_F (SessionCommands, SaveFromTheQuestionSavesEditsMadeWhileItWasOpen)
{
    const auto folder = temp / "Song.kivren";
    saveTo (folder);
    edit ("first");

    Completion done;
    sessions->newSession (done.callback());
    // This edit lands between the question and its answer. A save that wrote a copy taken when the
    // question was asked would hold "first" instead.
    edit ("made while asking");
    ASSERT_TRUE (dialogs->answerQuestion (Choice::save));

    EXPECT_TRUE (done.result());
    EXPECT_TRUE (folder.getChildFile ("session.json").loadFileAsString().contains ("made while asking"));
    EXPECT_EQ (composition.getName(), DefaultNodes::compositionName); // then the new session
}

//==============================================================================
TEST_F (SessionCommands, OpenAsksWhereStartingInTheLastFolderAndRemembersTheOpenedOne)
{
    const auto library = temp / "library";
    const auto stored = library.getChildFile ("Stored.kivren");
    saveTo (stored);
    // With nothing unsaved, openSession goes straight to the chooser, which is why the list below
    // has a single entry.
    sessions->resetToNewSession();
    // Set to temp, one level above the library folder, so the chooser's start folder is known and
    // differs from the value expected after opening.
    settings->setValue (SettingsKeys::lastSessionDirectory, temp.getFile().getFullPathName());

    Completion done;
    sessions->openSession (done.callback());

    EXPECT_EQ (dialogs->shown, juce::StringArray ("open " + temp.getFile().getFullPathName()));
    ASSERT_TRUE (dialogs->choose (stored));
    EXPECT_EQ (done.calls(), 1);
    EXPECT_TRUE (done.result());
    EXPECT_EQ (sessions->getSessionFolder(), stored);
    // The parent of the opened session is remembered, not the session folder itself, so the next
    // chooser starts among its neighbours.
    EXPECT_EQ (settingsLastSessionDirectory(), library);
}

TEST_F (SessionCommands, OpeningAFolderThatIsNoSessionShowsOpenFailedAndKeepsTheUnsavedDocument)
{
    const auto notASession = temp / "Empty.kivren";
    ASSERT_TRUE (notASession.createDirectory().wasOk());
    edit ("unsaved");
    // Taken before the command, so the comparison covers the whole document and not just its name.
    const auto before = documentText();

    Completion done;
    sessions->openSession (done.callback());
    // Don't Save only allows the command to go on. The document is given up once another one has
    // loaded, so a failed load still leaves it intact, unsaved and undoable.
    ASSERT_TRUE (dialogs->answerQuestion (Choice::dontSave));
    ASSERT_TRUE (dialogs->choose (notASession));

    EXPECT_EQ (done.calls(), 1);
    EXPECT_FALSE (done.result());
    EXPECT_EQ (dialogs->shown[dialogs->shown.size() - 1], openFailedWarning (notASession));
    EXPECT_EQ (documentText(), before);
    EXPECT_TRUE (sessions->isDirty());
    EXPECT_TRUE (undoManager.canUndo());

    // A session whose looper carries 100,000 made-up members is refused at
    // once, and the message says why.
    const auto wide = temp / "Wide.kivren";
    // Builds the text , "k0": 0, "k1": 1 and so on, which is placed behind the "type" member of a
    // single spaceObject node. That puts 100,000 extra members on one node, far above the 1024
    // named in the message.
    juce::MemoryOutputStream members;
    for (int i = 0; i < 100000; ++i)
        members << ", \"k" << i << "\": " << i;
    // create() also makes the missing Wide.kivren folder, which the write below needs.
    ASSERT_TRUE (wide.getChildFile (SessionManager::sessionFileName).create().wasOk());
    ASSERT_TRUE (wide.getChildFile (SessionManager::sessionFileName)
                     .replaceWithText (R"({"_type": "composition", "_children": [{"_type": "kivren", "_children": )"
                                       R"([{"_type": "space", "_children": [{"_type": "objects", "_children": )"
                                       R"([{"_type": "spaceObject", "type": 0)"
                                       + members.toString() + "}]}]}]}]}"));
    Completion refused;
    sessions->openSessionFolder (wide, refused.callback());
    // The failed open above left the document unsaved, so the question comes up again.
    ASSERT_TRUE (dialogs->answerQuestion (Choice::dontSave));
    EXPECT_FALSE (refused.result());
    EXPECT_TRUE (
        dialogs->shown[dialogs->shown.size() - 1].endsWith ("\n\nIts session.json has a node of more than 1024 members."))
        << dialogs->shown[dialogs->shown.size() - 1];
    EXPECT_EQ (documentText(), before);
}

TEST_F (SessionCommands, OpenEndsWithoutLoadingWhenTheQuestionOrTheChooserIsCancelled)
{
    edit ("unsaved");

    Completion declined;
    sessions->openSession (declined.callback());
    ASSERT_TRUE (dialogs->answerQuestion (Choice::cancel));
    EXPECT_EQ (declined.calls(), 1);
    EXPECT_FALSE (declined.result());
    // One entry proves that no chooser follows a cancelled question.
    EXPECT_EQ (dialogs->shown, juce::StringArray ("question"));

    Completion cancelled;
    sessions->openSession (cancelled.callback());
    ASSERT_TRUE (dialogs->answerQuestion (Choice::dontSave));
    ASSERT_TRUE (dialogs->cancelChooser());
    EXPECT_EQ (cancelled.calls(), 1);
    EXPECT_FALSE (cancelled.result());
    // Don't Save followed by a cancelled chooser discards nothing: the edit is still there and
    // still counts as unsaved.
    EXPECT_TRUE (sessions->isDirty());
}

TEST_F (SessionCommands, ADroppedSessionFolderOpensAfterTheQuestion)
{
    const auto dropped = temp / "Dropped.kivren";
    saveTo (dropped);
    sessions->resetToNewSession();
    // Makes the current document unsaved, so dropping a folder has to wait for an answer instead
    // of loading at once.
    edit ("unsaved");

    Completion done;
    sessions->openSessionFolder (dropped, done.callback());
    EXPECT_EQ (done.calls(), 0);
    ASSERT_TRUE (dialogs->answerQuestion (Choice::dontSave));

    EXPECT_TRUE (done.result());
    EXPECT_EQ (sessions->getSessionFolder(), dropped);

    Completion broken;
    // The session just opened has no edits, so no question comes first and the failure is reported
    // before the call returns. A folder that does not exist gives the same warning as one without
    // a session.json.
    sessions->openSessionFolder (temp / "Missing.kivren", broken.callback());
    EXPECT_FALSE (broken.result());
    EXPECT_EQ (dialogs->shown[dialogs->shown.size() - 1], openFailedWarning (temp / "Missing.kivren"));
}

//==============================================================================
TEST_F (SessionCommands, SaveUsesTheSessionFolderOrAsksWhenItIsGone)
{
    const auto folder = temp / "Song.kivren";
    saveTo (folder);
    edit();

    Completion direct;
    sessions->saveSession (direct.callback());
    EXPECT_TRUE (direct.result());
    EXPECT_TRUE (dialogs->shown.isEmpty());

    // The session still remembers this folder, but it is gone from the disk. Save has to ask for a
    // place rather than fail or quietly create the folder again.
    folder.deleteRecursively();
    edit ("again");
    settings->setValue (SettingsKeys::lastSessionDirectory, temp.getFile().getFullPathName());

    Completion asked;
    sessions->saveSession (asked.callback());
    // The chooser suggests "Untitled.kivren" in the remembered directory, not the name of the
    // deleted folder.
    EXPECT_EQ (dialogs->shown, juce::StringArray ("save " + (temp / "Untitled.kivren").getFullPathName()));
    ASSERT_TRUE (dialogs->choose (temp / "Rescued"));
    EXPECT_TRUE (asked.result());
    EXPECT_EQ (sessions->getSessionFolder(), temp / "Rescued.kivren");
}

// On a full or read-only disk every way of saving tells the user what could
// not be written and where, keeps the previous session file and leaves the
// session unsaved, so a quit that asked to save does not go on.
TEST_F (SessionCommands, AFailedSaveSaysWhatFailedAndWhereAndKeepsTheSessionUnsaved)
{
    // The three routes end in the same write but show different dialogs before it, which matters
    // for the number of entries expected below.
    enum class Way
    {
        save,
        saveAs,
        saveFromTheQuestion
    };

    struct Case
    {
        const char* name;
        Way way;
    };

    const Case cases[] = {
        { "Save into the session's folder", Way::save },
        { "Save As into the same folder", Way::saveAs },
        { "Save from the unsaved-changes question", Way::saveFromTheQuestion },
    };

    const auto folder = temp / "Song.kivren";
    saveTo (folder);
    // Serves twice: its length sets the size limit, and its text is what the file must still hold
    // after the failed save.
    const auto previous = folder.getChildFile ("session.json").loadFileAsString();

    for (const auto& c : cases)
    {
        // The phrase has 16 characters, so 500 repeats add 8000 to the document, far more than the
        // 100 to spare under the limit below.
        edit (juce::String::repeatedString ("a long new name ", 500));
        dialogs->shown.clear();
        // Cleared after the edit, so whatever is in the log at the end comes from the save
        // attempt.
        log.clear();

        Completion done;
        {
            // The limit lasts for this block only. It has to be gone before the retry at the end,
            // which writes the same long name.
            ScopedFileSizeLimit diskFull ((rlim_t) previous.length() + 100);
            ASSERT_TRUE (diskFull.isActive());

            if (c.way == Way::save)
            {
                sessions->saveSession (done.callback());
            }
            else if (c.way == Way::saveAs)
            {
                sessions->saveSessionAs (done.callback());
                // "Song" becomes Song.kivren, the session's own folder, so no replace question
                // comes between the chooser and the warning.
                ASSERT_TRUE (dialogs->choose (temp / "Song")) << c.name;
            }
            else
            {
                sessions->confirmDiscardChanges (done.callback());
                ASSERT_TRUE (dialogs->answerQuestion (Choice::save)) << c.name;
            }
        }

        EXPECT_EQ (done.calls(), 1) << c.name;
        EXPECT_FALSE (done.result()) << c.name;

        ASSERT_FALSE (dialogs->shown.isEmpty()) << c.name;
        const auto warning = dialogs->shown[dialogs->shown.size() - 1];
        EXPECT_TRUE (warning.startsWith ("warning Save Failed|Could not save session to:\n" + folder.getFullPathName()))
            << c.name << ": " << warning;
        // The reason names the file that could not be written.
        EXPECT_TRUE (warning.contains (folder.getChildFile ("session.json").getFullPathName())) << c.name << ": " << warning;
        // A plain save shows the warning alone; the other two show their chooser or question
        // first, which makes two.
        EXPECT_EQ (dialogs->shown.size(), c.way == Way::save ? 1 : 2) << c.name; // one warning, nothing more

        EXPECT_EQ (folder.getChildFile ("session.json").loadFileAsString(), previous) << c.name;
        EXPECT_TRUE (sessions->isDirty()) << c.name;
        EXPECT_TRUE (log.isEmpty()) << c.name; // the title keeps its unsaved mark
    }

    // Once the disk has room again the same command saves, silently.
    dialogs->shown.clear();
    Completion retried;
    // The document is still unsaved from the last case, so this writes the edit that failed
    // before, with no dialog at all.
    sessions->saveSession (retried.callback());
    EXPECT_TRUE (retried.result());
    EXPECT_TRUE (dialogs->shown.isEmpty());
    EXPECT_FALSE (sessions->isDirty());
}

// A dot in the chosen name must not turn into a different name: "My.Song"
// would otherwise become "My.kivren" and overwrite another session.
TEST_F (SessionCommands, SaveAsKeepsTheWholeChosenNameAndAddsTheExtensionOnlyWhenMissing)
{
    struct Case
    {
        const char* typed;
        const char* folder;
    };

    // The extension is recognised whatever its case, so "Song.KIVREN" stays as typed. Any other
    // ending counts as part of the name: "take.wav" becomes "take.wav.kivren", not "take.kivren".
    const Case cases[] = {
        { "Song", "Song.kivren" },       { "Song.KIVREN", "Song.KIVREN" },  { "My.Song", "My.Song.kivren" },
        { "Live.v2", "Live.v2.kivren" }, { "take.wav", "take.wav.kivren" }, { "Set.kivren", "Set.kivren" },
    };

    // Stands where "My.Song" would end up if its last part were treated as an extension. The
    // marker text is checked after the loop to show that nothing wrote over it.
    const auto other = temp / "My.kivren";
    ASSERT_TRUE (other.createDirectory().wasOk());
    ASSERT_TRUE (other.getChildFile ("session.json").replaceWithText ("another session"));

    for (const auto& c : cases)
    {
        Completion done;
        sessions->saveSessionAs (done.callback());
        ASSERT_TRUE (dialogs->choose (temp / c.typed)) << c.typed;

        EXPECT_EQ (done.calls(), 1) << c.typed;
        EXPECT_TRUE (done.result()) << c.typed;
        EXPECT_EQ (sessions->getSessionFolder(), temp / c.folder) << c.typed;
        EXPECT_TRUE ((temp / c.folder).getChildFile ("session.json").existsAsFile()) << c.typed;
    }

    EXPECT_EQ (other.getChildFile ("session.json").loadFileAsString(), "another session");

    Completion cancelled;
    sessions->saveSessionAs (cancelled.callback());
    ASSERT_TRUE (dialogs->cancelChooser());
    EXPECT_EQ (cancelled.calls(), 1);
    EXPECT_FALSE (cancelled.result());
}

// Saving as a session that already exists would destroy its objects: the user
// is asked first, and only "Replace" writes over it. A new name asks nothing.
TEST_F (SessionCommands, SaveAsOverAnExistingSessionAsksBeforeReplacingIt)
{
    const auto existing = temp / "A.kivren";
    edit ("the session in A");
    saveTo (existing);
    // The reference text for A: it has to be found again after each Cancel, and it is put back
    // after each Replace.
    const auto stored = existing.getChildFile ("session.json").loadFileAsString();

    sessions->resetToNewSession();
    edit ("an untitled session");
    dialogs->shown.clear();

    enum class Way
    {
        saveAs,
        saveFromTheQuestion
    };

    for (const auto way : { Way::saveAs, Way::saveFromTheQuestion })
    {
        // Cancel runs first because it leaves the session unsaved and without a folder, which is
        // just the state the Replace round needs.
        for (const auto replace : { false, true })
        {
            SCOPED_TRACE (juce::String (way == Way::saveAs ? "Save As, " : "Save from the question, ")
                          + (replace ? "Replace" : "Cancel"));
            dialogs->shown.clear();

            Completion done;
            if (way == Way::saveAs)
                sessions->saveSessionAs (done.callback());
            else
            {
                sessions->confirmDiscardChanges (done.callback());
                ASSERT_TRUE (dialogs->answerQuestion (Choice::save));
            }

            // The typed name lacks the extension, yet the question names A.kivren. The check for
            // an existing session therefore has to use the completed name.
            ASSERT_TRUE (dialogs->choose (temp / "A"));
            EXPECT_EQ (done.calls(), 0); // waits for the answer
            ASSERT_FALSE (dialogs->shown.isEmpty());
            EXPECT_EQ (dialogs->shown[dialogs->shown.size() - 1], "replace " + existing.getFullPathName());
            ASSERT_TRUE (dialogs->answerReplace (replace));

            EXPECT_EQ (done.calls(), 1);
            EXPECT_EQ (done.result(), replace);
            // A declined replacement ends the command with false and leaves the work unsaved, so a
            // caller that was about to quit stays.
            EXPECT_EQ (sessions->isDirty(), !replace);

            if (replace)
            {
                EXPECT_TRUE (existing.getChildFile ("session.json").loadFileAsString().contains ("an untitled session"));
                EXPECT_EQ (sessions->getSessionFolder(), existing);

                // Back to an unsaved session in no folder for the next way.
                existing.getChildFile ("session.json").replaceWithText (stored);
                sessions->resetToNewSession();
                edit ("an untitled session");
            }
            else
            {
                EXPECT_EQ (existing.getChildFile ("session.json").loadFileAsString(), stored);
                EXPECT_EQ (sessions->getSessionFolder(), juce::File());
            }
        }
    }

    // A name no session has yet is saved at once.
    dialogs->shown.clear();
    Completion fresh;
    sessions->saveSessionAs (fresh.callback());
    ASSERT_TRUE (dialogs->choose (temp / "B"));
    EXPECT_TRUE (fresh.result());
    // The chooser is the only entry, so no replace question was asked for a folder that did not
    // exist.
    EXPECT_EQ (dialogs->shown, juce::StringArray ("save " + (temp / "Untitled.kivren").getFullPathName()));

    // Saving as the session's own folder is no replacing of another session.
    dialogs->shown.clear();
    // The session now lives in B.kivren. Choosing "B" again meets an existing session.json, but it
    // is the session's own, so it is written without a question.
    edit ("saved as itself");
    Completion itself;
    sessions->saveSessionAs (itself.callback());
    ASSERT_TRUE (dialogs->choose (temp / "B"));
    EXPECT_TRUE (itself.result());
    EXPECT_EQ (dialogs->shown, juce::StringArray ("save " + (temp / "Untitled.kivren").getFullPathName()));
    EXPECT_TRUE ((temp / "B.kivren").getChildFile ("session.json").loadFileAsString().contains ("saved as itself"));

    // A question answered after the document was replaced saves nothing.
    edit ("edited again");
    Completion late;
    sessions->saveSessionAs (late.callback());
    // Leaves the replace question for A open, and the reset on the next line takes away the
    // document it was asked for. The answer then ends the command with false, and A keeps its
    // stored text.
    ASSERT_TRUE (dialogs->choose (temp / "A"));
    sessions->resetToNewSession();
    ASSERT_TRUE (dialogs->answerReplace (true));
    EXPECT_EQ (late.calls(), 1);
    EXPECT_FALSE (late.result());
    EXPECT_EQ (existing.getChildFile ("session.json").loadFileAsString(), stored);
}

//==============================================================================
// A dialog may be answered after the window that owns the session manager has
// closed; the answer must then do nothing at all.
TEST_F (SessionCommands, AnswersArrivingAfterTheManagerIsGoneDoNothing)
{
    edit ("unsaved");

    // Two dialogs stay open together, a question and a chooser, so both kinds of late answer are
    // tried against one destroyed manager.
    Completion afterQuestion, afterChooser;
    sessions->newSession (afterQuestion.callback());
    sessions->saveSessionAs (afterChooser.callback());

    // The fixture itself is registered as a listener and can be detached only while the manager
    // still exists.
    sessions->removeListener (this);
    sessions.reset();

    // True means that the dialogs still held an open question, so the answer really is delivered
    // after the manager was destroyed.
    EXPECT_TRUE (dialogs->answerQuestion (Choice::save));
    EXPECT_TRUE (dialogs->choose (temp / "Late"));

    // The callbacks are not run at all here, unlike after a replaced document, where the waiting
    // caller is told false once.
    EXPECT_EQ (afterQuestion.calls(), 0);
    EXPECT_EQ (afterChooser.calls(), 0);
    EXPECT_FALSE ((temp / "Late.kivren").exists());
    EXPECT_EQ (composition.getName(), "unsaved");
}

// A session manager that nobody can ask (an offline tool) declines every
// question: unsaved work is neither saved nor thrown away.
TEST (SessionCommandsWithoutDialogs, EveryQuestionIsDeclinedAndTheDocumentStays)
{
    juce::UndoManager undoManager;
    Composition composition (&undoManager);
    RecordingSessionEngine engine;
    // Built from a document and an engine alone, with no dialogs to ask through.
    SessionManager sessions (composition, engine);

    composition.setName ("unsaved work");
    ASSERT_TRUE (sessions.isDirty());

    int calls = 0;
    // Starts as true, so the false expected below has to come from a callback.
    bool lastResult = true;
    const auto done = [&] (bool result)
    {
        ++calls;
        lastResult = result;
    };
    sessions.newSession (done);
    sessions.openSession (done);
    sessions.saveSessionAs (done);

    // The callbacks have run by the time the calls return, so nothing is left waiting for an
    // answer that cannot come.
    EXPECT_EQ (calls, 3);
    EXPECT_FALSE (lastResult);
    EXPECT_EQ (composition.getName(), "unsaved work");
    EXPECT_TRUE (sessions.isDirty());
    // No command got as far as the engine, so declining leaves the playing side untouched too.
    EXPECT_TRUE (engine.calls.isEmpty());
}

//==============================================================================
// Two flows may ask about the same unsaved document at once (the quit's
// question and an open's). Once one of them replaces the document, the other
// is withdrawn, and its late answer, even "Save", neither saves the document
// that is open now nor lets its caller go on.
TEST_F (SessionCommands, AQuestionDoesNotOutliveTheDocumentItAsksAbout)
{
    const auto other = temp / "Other.kivren";
    edit ("Other");
    saveTo (other);
    // The texts of both sessions are kept, because a late Save could wrongly write to either: the
    // document it asked about or the one open now.
    const auto otherText = other.getChildFile ("session.json").loadFileAsString();
    const auto first = temp / "First.kivren";
    sessions->resetToNewSession();
    edit ("First");
    saveTo (first);
    const auto firstText = first.getChildFile ("session.json").loadFileAsString();

    struct Case
    {
        const char* label;
        Choice lateAnswer;
    };

    for (const auto& c : { Case{ "late Save", Choice::save }, Case{ "late Don't Save", Choice::dontSave } })
    {
        SCOPED_TRACE (c.label);
        // Loads directly, without a question, which also brings the second round back from the
        // edited Other document.
        ASSERT_TRUE (sessions->loadSessionFrom (first));
        edit ("unsaved edit of First");
        dialogs->shown.clear();

        // Two flows wait on one document: the quit asks first, the open second. The newest
        // question therefore belongs to the open, and the quit's is the one left over.
        Completion quit, opened;
        sessions->confirmDiscardChanges (quit.callback());
        sessions->openSessionFolder (other, opened.callback());
        EXPECT_TRUE (sessions->isAsking());

        ASSERT_TRUE (dialogs->answerNewestQuestion (Choice::dontSave));
        EXPECT_TRUE (opened.result());
        EXPECT_EQ (composition.getName(), "Other");
        // The third entry appears when Other is loaded: the quit's question is withdrawn without
        // anybody having answered it.
        EXPECT_EQ (dialogs->shown, juce::StringArray ({ "question", "question", "withdrawn" }));
        // Makes the new document unsaved as well, so a late Save that acted on it would change
        // Other's file and be noticed.
        edit ("unsaved edit of Other");

        ASSERT_TRUE (dialogs->answerQuestion (c.lateAnswer));
        // The quit's caller hears back exactly once and gets false even for Don't Save, which
        // would normally let it go on. It must not close a document it never asked about.
        EXPECT_EQ (quit.calls(), 1);
        EXPECT_FALSE (quit.result());
        EXPECT_FALSE (sessions->isAsking());
        EXPECT_EQ (other.getChildFile ("session.json").loadFileAsString(), otherText);
        EXPECT_EQ (first.getChildFile ("session.json").loadFileAsString(), firstText);
        EXPECT_EQ (dialogs->shown.size(), 3) << "the late answer showed a chooser";
    }

    // The same for a Save As chooser opened on an untitled document that
    // another session replaced meanwhile: the late choice saves nothing.
    sessions->resetToNewSession();
    edit ("untitled work");
    Completion savedAs, opened;
    sessions->saveSessionAs (savedAs.callback());
    sessions->openSessionFolder (other, opened.callback());
    // Answers the question of the open and leaves the Save As chooser waiting on the untitled
    // document, which this replaces.
    ASSERT_TRUE (dialogs->answerQuestion (Choice::dontSave));
    EXPECT_EQ (composition.getName(), "Other");

    // The choice is still accepted by the dialogs, but the command ends with false: no Late.kivren
    // is made, and the session stays in Other's folder.
    ASSERT_TRUE (dialogs->choose (temp / "Late"));
    EXPECT_EQ (savedAs.calls(), 1);
    EXPECT_FALSE (savedAs.result());
    EXPECT_FALSE ((temp / "Late.kivren").exists());
    EXPECT_EQ (sessions->getSessionFolder(), other);
}
