/*
 * Runs the session commands as chains of callbacks: settle the unsaved changes, ask for a folder
 * if one is needed, then load or save, and report the outcome through done. Loading and starting
 * anew both end in replaceDocument, which swaps the content of the shared tree and raises
 * documentGeneration; saving ends in saveSessionTo, which clears the dirty flag only on success.
 * Questions can outlive the document or the manager, so their answers check a weak reference
 * first, and those that lead to a save also compare the generation they were asked under.
 * openDialogs goes up before a question is shown and down when its answer arrives.
 */
#include "model/SessionManager.h"

#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/SessionAudioEngine.h"
#include "model/SettingsKeys.h"

namespace
{
// Calling an empty std::function throws, and done may be empty, so the commands report their
// results through here.
void finish (const std::function<void (bool)>& done, bool result)
{
    if (done)
        done (result);
}

// Where no one can be asked (an offline tool): every question is declined, so
// nothing is saved or discarded behind the user's back, and warnings go to the log.
// The sounds that could not be read are left to the tool, which reads them from
// getUnreadableSounds and names each in its own words, once.
class DecliningSessionDialogs final : public SessionDialogs
{
public:
    // These answers arrive before the call returns, so whoever asks must have its state ready
    // beforehand. With cancel, a command on a changed document ends in done(false), while one on
    // an unchanged document never asks and goes ahead.
    void askToSaveChanges (std::function<void (SaveChoice)> onAnswer) override { onAnswer (SaveChoice::cancel); }
    void chooseSessionToOpen (const juce::File&, std::function<void (const juce::File&)> onChosen) override { onChosen ({}); }
    void chooseSessionToSave (const juce::File&, std::function<void (const juce::File&)> onChosen) override { onChosen ({}); }
    void askToReplaceSession (const juce::File&, std::function<void (bool)> onAnswer) override { onAnswer (false); }
    void showWarning (const juce::String& title, const juce::String& message) override
    {
        if (title != SessionManager::unreadableSoundsTitle)
            juce::Logger::writeToLog (title + ": " + message);
    }
};
} // namespace

// A null dialogs argument is swapped for the declining ones, so the commands can use the pointer
// without checking it.
SessionManager::SessionManager (Composition& compositionToUse, SessionAudioEngine& audioEngineToUse,
                                juce::PropertiesFile* settingsToUse, std::unique_ptr<SessionDialogs> dialogsToUse)
    : composition (compositionToUse)
    , audioEngine (audioEngineToUse)
    , settings (settingsToUse)
    , dialogs (dialogsToUse != nullptr ? std::move (dialogsToUse) : std::make_unique<DecliningSessionDialogs>())
    , root (composition.getTree())
{
    // A ValueTree listener belongs to the tree object it was added to, not to the shared data
    // behind it. It therefore has to be a member that lives as long as the manager; it hears
    // changes anywhere below the root.
    root.addListener (this);
}

SessionManager::~SessionManager()
{
    root.removeListener (this);
    listeners.clear();
    // Weak references turn null here, before the dialogs go. A dialog that answers while it is
    // being destroyed then finds no manager and returns, instead of reaching a half-destroyed one.
    masterReference.clear();
    dialogs.reset();
}

//==============================================================================
void SessionManager::setDirty (bool shouldBeDirty)
{
    if (dirty == shouldBeDirty)
        return;

    // The flag changes before the call, so a listener that asks isDirty gets the new state.
    dirty = shouldBeDirty;
    listeners.call ([this] (Listener& l) { l.dirtyChanged (dirty); });
}

// Reached from the tree callbacks for properties, children and their order. While replaceDocument
// has tracking off, the swap itself does not count as an edit.
void SessionManager::documentChanged()
{
    if (tracking && !dirty)
        setDirty (true);
}

juce::String SessionManager::getSessionName() const
{
    // The folder is looked up on disk each time, so a session whose folder was deleted or moved
    // away is shown as untitled again.
    if (sessionFolder.isDirectory())
        return sessionFolder.getFileNameWithoutExtension();

    return untitledSessionName;
}

juce::File SessionManager::getLastSessionDirectory() const
{
    if (settings != nullptr)
    {
        const auto stored = settings->getValue (SettingsKeys::lastSessionDirectory);

        // The stored text is tested for being absolute before a File is made of it, since
        // juce::File expects a full path. A folder that has vanished since falls back to the
        // documents folder as well.
        if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
            return juce::File (stored);
    }

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void SessionManager::setLastSessionDirectory (const juce::File& folder)
{
    if (settings == nullptr || folder == juce::File())
        return;

    // The parent is stored, not the session itself: saving /Music/Song.kivren remembers /Music,
    // where the next chooser starts.
    settings->setValue (SettingsKeys::lastSessionDirectory, folder.getParentDirectory().getFullPathName());
    settings->saveIfNeeded();
}

//==============================================================================
//==============================================================================
juce::Result SessionManager::writeSessionFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return juce::Result::fail ("No folder to save into");

    // Both engine calls come before write, which works on a copy of the tree: whatever they change
    // in the tree afterwards would miss the file.
    audioEngine.reloadChangedSounds();
    audioEngine.captureAudioPluginStates();
    return storage.write (root, folder);
}

void SessionManager::saveSessionTo (const juce::File& folder, std::function<void (bool)> done)
{
    const auto result = writeSessionFolder (folder);
    lastSaveError = result.getErrorMessage();

    if (result.wasOk())
    {
        // The folder is set before the dirty flag, so a listener told that the session is clean
        // already sees its new folder and name. A failed save skips all three steps.
        sessionFolder = folder;
        setDirty (false);
        setLastSessionDirectory (folder);
    }

    // done runs before this method returns, which saveAndReportFailure relies on.
    finish (done, result.wasOk());
}

//==============================================================================
void SessionManager::replaceDocument (const juce::ValueTree& newContent, const juce::File& newFolder,
                                      const juce::Array<SessionStorage::SetAsideNode>& setAside)
{
    // From here to the end of the swap, tree changes come from loading, not from the user, and
    // must not mark the new document as changed.
    tracking = false;

    // The engine lets go of the old Space and its objects before the tree under them is
    // overwritten.
    audioEngine.setCurrentSpace (juce::ValueTree());
    audioEngine.removeAllObjects();
    // The result is dropped on purpose: warnings about the old document's sounds must not be
    // listed for the new one.
    audioEngine.takeSoundLoadWarnings();

    // Only the content is replaced. The root node stays the same, so other handles to it and the
    // listener added in the constructor remain attached. No undo manager is passed, as a load is
    // not an undoable step.
    root.copyPropertiesAndChildrenFrom (newContent, nullptr);
    composition.setCurrentSpaceIndex (0);

    // The recorded steps refer to nodes of the old document, so undoing them after the swap would
    // make no sense.
    if (auto* undoManager = composition.getUndoManager())
        undoManager->clearUndoHistory();

    audioEngine.setCurrentSpace (composition.getCurrentSpace());
    unreadableSounds.clear();
    sessionFolder = newFolder;
    // Storage forgets which outside files the previous session had copied and keeps the set-aside
    // nodes for the next save.
    storage.startSession (setAside);
    // Tracking resumes before the listeners are called, so a change they make to the tree in
    // sessionLoaded counts as an edit.
    tracking = true;

    setDirty (false);

    // Questions and choosers still open were asked about the document that is gone.
    ++documentGeneration;
    // The generation is already raised, so an answer given during this call is seen as stale: a
    // save question asked under generation 4 now meets 5 and gives done(false).
    if (openDialogs > 0)
        dialogs->withdrawOpenDialogs();

    listeners.call ([] (Listener& l) { l.sessionLoaded(); });

    // The session opens whole; once its sounds are read (at once, or in the
    // background), the user learns which of them stay silent.
    juce::WeakReference<SessionManager> self (this);
    // Taken after the increment, so it identifies the document just loaded.
    const auto loaded = documentGeneration;
    audioEngine.whenSoundsAreRead (
        [self, loaded]
        {
            // If another session was opened before these sounds were read, the warnings are left
            // alone and the later load's own callback collects them.
            if (self == nullptr || self->documentGeneration != loaded)
                return;

            self->unreadableSounds = self->audioEngine.takeSoundLoadWarnings();

            if (self->dialogs != nullptr && !self->unreadableSounds.isEmpty())
                self->dialogs->showWarning (unreadableSoundsTitle, describeUnreadableSounds (self->unreadableSounds));
        });
}

juce::String SessionManager::describeUnreadableSounds (const juce::StringArray& unreadable)
{
    // With 10 unreadable sounds the message lists eight and ends with "... and 2 more"; with
    // exactly eight there is no such line.
    constexpr int shownAtMost = 8;
    auto message = juce::String ("These sounds could not be read; their objects stay in the session, silent:\n");

    for (int i = 0; i < juce::jmin (shownAtMost, unreadable.size()); ++i)
        message << "\n" << unreadable[i];

    if (unreadable.size() > shownAtMost)
        message << "\n... and " << (unreadable.size() - shownAtMost) << " more";

    return message;
}

bool SessionManager::loadSessionFrom (const juce::File& folder)
{
    juce::Array<SessionStorage::SetAsideNode> setAside;
    // Cleared first because read writes a reason only when it refuses.
    lastOpenError.clear();
    const auto document = SessionStorage::read (folder, setAside, &lastOpenError);

    // This return comes before replaceDocument, so a refused file leaves the document, its folder
    // and the dirty flag as they were.
    if (!document.isValid())
        return false;

    replaceDocument (document, folder, setAside);
    return true;
}

void SessionManager::showWarning (const juce::String& title, const juce::String& message)
{
    if (dialogs != nullptr)
        dialogs->showWarning (title, message);
}

// The empty folder makes the next Save go through the Save As chooser.
void SessionManager::resetToNewSession() { replaceDocument (createDefaultComposition(), {}, {}); }

//==============================================================================
juce::File SessionManager::withSessionExtension (const juce::File& chosen)
{
    // The extension is appended, not substituted: "My.Song" becomes "My.Song.kivren", while
    // "Demo.KIVREN" stays as it is.
    if (chosen.getFileName().endsWithIgnoreCase (sessionExtension))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + sessionExtension);
}

void SessionManager::confirmPendingEditsIfAny() const
{
    if (confirmPendingEdits)
        confirmPendingEdits();
}

void SessionManager::confirmDiscardChanges (std::function<void (bool)> done)
{
    // Confirming typed text can change the tree and so set the dirty flag, which is why it
    // precedes the test below.
    confirmPendingEditsIfAny();

    if (!dirty)
    {
        finish (done, true);
        return;
    }

    juce::WeakReference<SessionManager> self (this);
    const auto askedAbout = documentGeneration;
    // Counted before asking, since dialogs may answer before the call returns and the answer takes
    // the count down again.
    ++openDialogs;

    dialogs->askToSaveChanges (
        [self, done, askedAbout] (SessionDialogs::SaveChoice choice)
        {
            if (self == nullptr)
                return;

            --self->openDialogs;

            // The document this question was about has been replaced since:
            // the answer neither saves nor discards the one open now.
            if (askedAbout != self->documentGeneration)
            {
                finish (done, false);
                return;
            }

            switch (choice)
            {
                case SessionDialogs::SaveChoice::save:
                    // Passing done along means the caller goes on only if the save succeeds. For a
                    // session without a folder this opens the Save As chooser, and cancelling that
                    // gives done(false) too.
                    self->saveSession (done);
                    break;
                case SessionDialogs::SaveChoice::dontSave:
                    finish (done, true);
                    break;
                case SessionDialogs::SaveChoice::cancel:
                    finish (done, false);
                    break;
            }
        });
}

void SessionManager::newSession (std::function<void (bool)> done)
{
    juce::WeakReference<SessionManager> self (this);

    confirmDiscardChanges (
        [self, done] (bool mayGoOn)
        {
            if (self == nullptr)
                return;

            if (mayGoOn)
                self->resetToNewSession();

            finish (done, mayGoOn);
        });
}

void SessionManager::openSession (std::function<void (bool)> done)
{
    juce::WeakReference<SessionManager> self (this);

    confirmDiscardChanges (
        [self, done] (bool mayGoOn)
        {
            if (self == nullptr)
                return;

            if (!mayGoOn)
            {
                finish (done, false);
                return;
            }

            ++self->openDialogs;
            self->dialogs->chooseSessionToOpen (self->getLastSessionDirectory(),
                                                [self, done] (const juce::File& chosen)
                                                {
                                                    if (self == nullptr)
                                                        return;

                                                    --self->openDialogs;

                                                    if (chosen == juce::File())
                                                        finish (done, false);
                                                    else
                                                        self->openChosenFolder (chosen, done);
                                                });
        });
}

void SessionManager::openSessionFolder (const juce::File& folder, std::function<void (bool)> done)
{
    juce::WeakReference<SessionManager> self (this);

    confirmDiscardChanges (
        [self, folder, done] (bool mayGoOn)
        {
            if (self == nullptr)
                return;

            if (mayGoOn)
                self->openChosenFolder (folder, done);
            else
                finish (done, false);
        });
}

void SessionManager::openChosenFolder (const juce::File& folder, std::function<void (bool)> done)
{
    const bool loaded = loadSessionFrom (folder);

    if (loaded)
    {
        // Runs only after a successful load, because root then holds the loaded document, whose
        // file references help decide which leftovers in its audio folder may be removed.
        SessionStorage::removeLeftoversOfKilledSaves (folder, root);
        setLastSessionDirectory (folder);
    }
    else
        dialogs->showWarning (SessionDialogs::openFailedTitle,
                              juce::String (SessionDialogs::openFailedMessagePrefix) + folder.getFullPathName()
                                  + (lastOpenError.isEmpty()
                                         ? juce::String()
                                         : "\n\n" + lastOpenError.substring (0, 1).toUpperCase() + lastOpenError.substring (1)));

    finish (done, loaded);
}

void SessionManager::saveAndReportFailure (const juce::File& folder, std::function<void (bool)> done)
{
    bool saved = false;
    // Capturing a local by reference works because saveSessionTo calls back before it returns.
    saveSessionTo (folder, [&saved] (bool result) { saved = result; });

    // A full or read-only disk must not pass in silence: the session stays
    // unsaved, and the user has to know why and where.
    if (!saved)
        dialogs->showWarning (SessionDialogs::saveFailedTitle, juce::String (SessionDialogs::saveFailedMessagePrefix)
                                                                   + folder.getFullPathName() + "\n\n" + lastSaveError);

    finish (done, saved);
}

void SessionManager::saveSession (std::function<void (bool)> done)
{
    confirmPendingEditsIfAny();

    // A session folder deleted since the last save is not silently recreated; the user chooses a
    // place again.
    if (sessionFolder != juce::File() && sessionFolder.isDirectory())
        saveAndReportFailure (sessionFolder, std::move (done));
    else
        saveSessionAs (std::move (done));
}

void SessionManager::saveSessionAs (std::function<void (bool)> done)
{
    confirmPendingEditsIfAny();

    juce::WeakReference<SessionManager> self (this);
    const auto suggested = getLastSessionDirectory().getChildFile (juce::String (untitledSessionName) + sessionExtension);
    const auto askedFor = documentGeneration;
    ++openDialogs;

    dialogs->chooseSessionToSave (suggested,
                                  [self, done, askedFor] (const juce::File& chosen)
                                  {
                                      if (self == nullptr)
                                          return;

                                      --self->openDialogs;

                                      // A place chosen for a document replaced since is no place for the open one.
                                      if (chosen == juce::File() || askedFor != self->documentGeneration)
                                          finish (done, false);
                                      else
                                          self->saveAsChosenFolder (withSessionExtension (chosen), done);
                                  });
}

// The folder arrives with its extension already added, so the test for an existing session looks
// at the real target: typing "Song" checks "Song.kivren".
void SessionManager::saveAsChosenFolder (const juce::File& folder, std::function<void (bool)> done)
{
    // Another session there would lose everything it holds: the user says so
    // first. Saving as the session's own folder is an ordinary save.
    if (!folder.isDirectory() || folder == sessionFolder)
    {
        // A plain file at that path also takes this way, as it is no directory; creating the
        // folder then fails and the user gets the save warning.
        saveAndReportFailure (folder, std::move (done));
        return;
    }

    juce::WeakReference<SessionManager> self (this);
    // This is a second wait after the chooser's, and the document can be replaced during it as
    // well, so the generation is taken anew and compared again in the answer.
    const auto askedFor = documentGeneration;
    ++openDialogs;

    dialogs->askToReplaceSession (folder,
                                  [self, folder, done, askedFor] (bool replace)
                                  {
                                      if (self == nullptr)
                                          return;

                                      --self->openDialogs;

                                      if (!replace || askedFor != self->documentGeneration)
                                          finish (done, false);
                                      else
                                          self->saveAndReportFailure (folder, done);
                                  });
}
