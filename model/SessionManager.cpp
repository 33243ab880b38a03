#include "model/SessionManager.h"

#include "model/AtomicFileWriter.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/FileKind.h"
#include "model/MediaProbe.h"
#include "model/SessionAudioEngine.h"
#include "model/SettingsKeys.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include <set>

namespace
{
// How many numbered names ("take_1.wav"...) a copy may try before giving up.
constexpr int maxCopyNameAttempts = 100000;

void finish (const std::function<void (bool)>& done, bool result)
{
    if (done)
        done (result);
}

// Resolves a reference stored relative to the session folder. The result lies
// inside the folder, or is an empty File when the path climbs out of it.
juce::File resolveInside (const juce::File& folder, const juce::String& relativePath, bool backslashSeparates)
{
    auto path = relativePath;

    if (backslashSeparates)
        path = path.replaceCharacter ('\\', '/');

    juce::StringArray kept;

    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
        {
            if (kept.isEmpty())
                return {};

            kept.remove (kept.size() - 1);
            continue;
        }

        kept.add (part);
    }

    if (kept.isEmpty())
        return {};

    const auto resolved = folder.getChildFile (kept.joinIntoString ("/"));
    return resolved.isAChildOf (folder) ? resolved : juce::File();
}

// References in a stored session are relative to its folder; a path written on
// another system may use "\" between its parts. A relative path that climbs out
// of the folder is left as it is: it names no file, so nothing reads it and a
// save does not copy it.
void makeReferencesAbsolute (const juce::ValueTree& document, const juce::File& folder)
{
    juce::Array<SessionManager::FileReference> references;
    SessionManager::collectFileReferences (document, references);

    for (auto& reference : references)
    {
        const auto text = reference.node[reference.key].toString();

        if (juce::File::isAbsolutePath (text))
            continue;

        auto resolved = resolveInside (folder, text, false);

        if (text.containsChar ('\\') && !resolved.exists())
            if (const auto withSeparators = resolveInside (folder, text, true); withSeparators != juce::File())
                resolved = withSeparators;

        if (resolved != juce::File())
            reference.node.setProperty (reference.key, resolved.getFullPathName(), nullptr);
    }
}

// The reference part of a text that names an object or effect slot: the
// whole text of `linkedPathUUID`, the part before ":" of a parameter target
// ("<slot>:<parameter>"); empty when the text names none.
juce::String referencedIdentity (const juce::Identifier& key, const juce::String& text)
{
    if (key == TreeKeys::linkedPathUUID)
        return text;

    const auto colon = text.indexOfChar (':');
    return colon > 0 ? text.substring (0, colon) : juce::String();
}

// Points the references inside a subtree at the identities their targets
// were given in its place.
void remapReferences (juce::ValueTree node, const std::map<juce::String, juce::String>& renamed)
{
    for (const auto* key : { &TreeKeys::linkedPathUUID, &TreeKeys::lfoTarget, &TreeKeys::bindParam })
    {
        if (!node.hasProperty (*key))
            continue;

        const auto text = node[*key].toString();
        const auto identity = referencedIdentity (*key, text);
        const auto found = renamed.find (identity);

        if (identity.isNotEmpty() && found != renamed.end())
            node.setProperty (*key, found->second + text.substring (identity.length()), nullptr);
    }

    for (auto child : node)
        remapReferences (child, renamed);
}

// Every object gets its own non-empty identity. An object that repeats one
// from an earlier Space (a Space copied by hand) gets a fresh one, and what
// refers to it within its own Space (a linked path, modulation targets)
// follows it there.
void giveObjectsOwnIdentities (juce::ValueTree& document)
{
    std::set<juce::String> seen;

    std::function<void (juce::ValueTree, const std::set<juce::String>&, std::map<juce::String, juce::String>&)> renew =
        [&] (juce::ValueTree node, const std::set<juce::String>& seenBefore, std::map<juce::String, juce::String>& renamed)
    {
        if (node.hasType (TreeKeys::spaceObject))
        {
            const auto identity = node[TreeKeys::uuid].toString();

            if (identity.isEmpty() || seen.count (identity) > 0)
            {
                const auto fresh = juce::Uuid().toString();
                node.setProperty (TreeKeys::uuid, fresh, nullptr);

                // A repeat within one Space is ambiguous: its references stay with the first.
                if (seenBefore.count (identity) > 0)
                    renamed.emplace (identity, fresh);
            }

            seen.insert (node[TreeKeys::uuid].toString());
        }

        for (auto child : node)
            renew (child, seenBefore, renamed);
    };

    std::function<void (juce::ValueTree)> visit = [&] (juce::ValueTree node)
    {
        if (node.hasType (TreeKeys::space))
        {
            const auto seenBefore = seen;
            std::map<juce::String, juce::String> renamed;
            renew (node, seenBefore, renamed);
            remapReferences (node, renamed);
            return;
        }

        std::map<juce::String, juce::String> unused;
        const std::set<juce::String> none;

        if (node.hasType (TreeKeys::spaceObject))
        {
            renew (node, none, unused);
            return;
        }

        for (auto child : node)
            visit (child);
    };

    visit (document);
}

// Mends what a hand-made or damaged file may lack, so the rest of the program
// can rely on it: the Space list holds only Spaces, every Space has its object
// list, and every object has its own non-empty identity. Nodes of unknown
// kinds in the Space list are taken out into `setAside`, with their places,
// for the next save to write back.
void repairDocument (juce::ValueTree& document, juce::Array<SessionManager::SetAsideNode>& setAside)
{
    auto spaces = document.getChildWithName (TreeKeys::kivren);

    for (int i = 0; i < spaces.getNumChildren(); ++i)
        if (!spaces.getChild (i).hasType (TreeKeys::space))
            setAside.add ({ i, spaces.getChild (i) });

    for (int i = setAside.size(); --i >= 0;)
        spaces.removeChild (setAside.getReference (i).index, nullptr);

    for (auto space : spaces)
        if (!space.getChildWithName (TreeKeys::objects).isValid())
            space.appendChild (juce::ValueTree (TreeKeys::objects), nullptr);

    giveObjectsOwnIdentities (document);
}

// Puts the Space list's unknown nodes back where the loaded file had them.
void writeBackSetAsideNodes (juce::ValueTree& document, const juce::Array<SessionManager::SetAsideNode>& setAside)
{
    auto spaces = document.getChildWithName (TreeKeys::kivren);

    if (!spaces.isValid())
        return;

    for (const auto& entry : setAside)
        spaces.addChild (entry.node.createCopy(), juce::jmin (entry.index, spaces.getNumChildren()), nullptr);
}

// Where no one can be asked (an offline tool): every question is declined, so
// nothing is saved or discarded behind the user's back, and warnings go to the log.
class DecliningSessionDialogs final : public SessionDialogs
{
public:
    void askToSaveChanges (std::function<void (SaveChoice)> onAnswer) override { onAnswer (SaveChoice::cancel); }
    void chooseSessionToOpen (const juce::File&, std::function<void (const juce::File&)> onChosen) override { onChosen ({}); }
    void chooseSessionToSave (const juce::File&, std::function<void (const juce::File&)> onChosen) override { onChosen ({}); }
    void showWarning (const juce::String& title, const juce::String& message) override
    {
        juce::Logger::writeToLog (title + ": " + message);
    }
};
} // namespace

SessionManager::SessionManager (Composition& compositionToUse, SessionAudioEngine& audioEngineToUse,
                                juce::PropertiesFile* settingsToUse, std::unique_ptr<SessionDialogs> dialogsToUse)
    : composition (compositionToUse)
    , audioEngine (audioEngineToUse)
    , settings (settingsToUse)
    , dialogs (dialogsToUse != nullptr ? std::move (dialogsToUse) : std::make_unique<DecliningSessionDialogs>())
    , root (composition.getTree())
{
    root.addListener (this);
}

SessionManager::~SessionManager()
{
    root.removeListener (this);
    listeners.clear();
    masterReference.clear();
    dialogs.reset();
}

//==============================================================================
void SessionManager::setDirty (bool shouldBeDirty)
{
    if (dirty == shouldBeDirty)
        return;

    dirty = shouldBeDirty;
    listeners.call ([this] (Listener& l) { l.dirtyChanged (dirty); });
}

void SessionManager::documentChanged()
{
    if (tracking && !dirty)
        setDirty (true);
}

juce::String SessionManager::getSessionName() const
{
    if (sessionFolder.isDirectory())
        return sessionFolder.getFileNameWithoutExtension();

    return untitledSessionName;
}

juce::File SessionManager::getLastSessionDirectory() const
{
    if (settings != nullptr)
    {
        const auto stored = settings->getValue (SettingsKeys::lastSessionDirectory);

        if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
            return juce::File (stored);
    }

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void SessionManager::setLastSessionDirectory (const juce::File& folder)
{
    if (settings == nullptr || folder == juce::File())
        return;

    settings->setValue (SettingsKeys::lastSessionDirectory, folder.getParentDirectory().getFullPathName());
    settings->saveIfNeeded();
}

void SessionManager::collectFileReferences (const juce::ValueTree& tree, juce::Array<FileReference>& references)
{
    for (const auto* key : { &TreeKeys::audioFile, &TreeKeys::backgroundImage })
        if (tree.hasProperty (*key) && tree[*key].toString().isNotEmpty())
            references.add ({ tree, *key });

    for (const auto& child : tree)
        collectFileReferences (child, references);
}

bool SessionManager::isCopyableReference (const juce::Identifier& key, const juce::File& file)
{
    if (key == TreeKeys::audioFile)
        return MediaProbe::isReadableAudio (file);

    if (key == TreeKeys::backgroundImage)
        return MediaProbe::isReadableImage (file);

    return false;
}

//==============================================================================
juce::File SessionManager::copyIntoAudioFolder (const juce::File& source, const juce::File& audioFolder)
{
    const auto name = source.getFileNameWithoutExtension();
    const auto extension = source.getFileExtension();

    for (int n = 0; n < maxCopyNameAttempts; ++n)
    {
        const auto candidate =
            audioFolder.getChildFile (n == 0 ? source.getFileName() : name + "_" + juce::String (n) + extension);

        if (candidate == source)
            return candidate;

        // Any existing entry counts as taken, a folder of that name included.
        if (!candidate.exists())
            return AtomicFileWriter::copyFile (source, candidate).wasOk() ? candidate : juce::File();

        // A copy left by an earlier save of this session. Only the bytes
        // decide: a take rewritten within the same second keeps its size and
        // time stamp.
        if (FileKind::isRegularFile (candidate) && candidate.hasIdenticalContentTo (source))
            return candidate;
    }

    return {};
}

void SessionManager::removeLeftoversOfKilledSaves (const juce::File& folder)
{
    // A save writes "session.json" in the folder and copies into "audio".
    AtomicFileWriter::removeLeftovers (folder, sessionFileName);
    AtomicFileWriter::removeLeftovers (folder.getChildFile (audioFolderName));
}

juce::Result SessionManager::writeSessionFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return juce::Result::fail ("No folder to save into");

    audioEngine.reloadChangedSounds();
    audioEngine.captureAudioPluginStates();

    const auto audioFolder = folder.getChildFile (audioFolderName);

    for (const auto& needed : { folder, audioFolder })
    {
        const auto created = needed.createDirectory();

        if (created.failed() || !needed.isDirectory())
            return juce::Result::fail ("Cannot create the folder " + needed.getFullPathName());
    }

    removeLeftoversOfKilledSaves (folder);

    // The saved document refers to the folder's own copies; the live one keeps its paths.
    auto document = root.createCopy();
    juce::Array<FileReference> references;
    collectFileReferences (document, references);

    std::map<juce::String, juce::File> copiedInThisSave;

    for (auto& reference : references)
    {
        const auto text = reference.node[reference.key].toString();

        // A relative leftover names no file (see loading).
        if (!juce::File::isAbsolutePath (text))
            continue;

        // An outside file that is gone is still heard through the copy an
        // earlier save made of it; without one the path is kept.
        auto file = juce::File (text);

        if (!file.existsAsFile())
        {
            const auto known = copiesOfOutsideFiles.find (text);

            if (known == copiesOfOutsideFiles.end() || !known->second.existsAsFile())
                continue;

            file = known->second;
        }

        if (file.isAChildOf (folder))
        {
            reference.node.setProperty (reference.key, file.getRelativePathFrom (folder), nullptr);

            if (file != juce::File (text))
                copiedInThisSave[text] = file;

            continue;
        }

        if (!isCopyableReference (reference.key, file))
            continue;

        auto& copy = copiedInThisSave[text];

        if (copy == juce::File())
            copy = copyIntoAudioFolder (file, audioFolder);

        if (copy == juce::File())
            return juce::Result::fail ("Cannot copy " + file.getFullPathName() + " into " + audioFolder.getFullPathName());

        reference.node.setProperty (reference.key, copy.getRelativePathFrom (folder), nullptr);
    }

    writeBackSetAsideNodes (document, setAsideSpaceListNodes);

    const auto written =
        AtomicFileWriter::replaceWithText (folder.getChildFile (sessionFileName), ValueTreeJson::toJsonString (document));

    if (written.wasOk())
        for (const auto& [outsidePath, copy] : copiedInThisSave)
            copiesOfOutsideFiles[outsidePath] = copy;

    return written;
}

void SessionManager::saveSessionTo (const juce::File& folder, std::function<void (bool)> done)
{
    const auto result = writeSessionFolder (folder);
    lastSaveError = result.getErrorMessage();

    if (result.wasOk())
    {
        sessionFolder = folder;
        setDirty (false);
        setLastSessionDirectory (folder);
    }

    finish (done, result.wasOk());
}

//==============================================================================
juce::ValueTree SessionManager::readSessionDocument (const juce::File& folder, juce::Array<SetAsideNode>& setAside) const
{
    if (folder == juce::File())
        return {};

    auto document = ValueTreeJson::fromJsonString (ValueTreeJson::readLimitedFile (folder.getChildFile (sessionFileName)));

    if (!document.getChildWithName (TreeKeys::kivren).getChildWithName (TreeKeys::space).isValid())
        return {};

    repairDocument (document, setAside);
    makeReferencesAbsolute (document, folder);
    return document;
}

void SessionManager::replaceDocument (const juce::ValueTree& newContent, const juce::File& newFolder,
                                      const juce::Array<SetAsideNode>& setAside)
{
    tracking = false;

    audioEngine.setCurrentSpace (juce::ValueTree());
    audioEngine.removeAllObjects();
    audioEngine.takeSoundLoadWarnings();

    root.copyPropertiesAndChildrenFrom (newContent, nullptr);
    composition.setCurrentSpaceIndex (0);

    if (auto* undoManager = composition.getUndoManager())
        undoManager->clearUndoHistory();

    audioEngine.setCurrentSpace (composition.getCurrentSpace());
    unreadableSounds = audioEngine.takeSoundLoadWarnings();
    sessionFolder = newFolder;
    copiesOfOutsideFiles.clear();
    setAsideSpaceListNodes = setAside;
    tracking = true;

    setDirty (false);

    // Questions and choosers still open were asked about the document that is gone.
    ++documentGeneration;
    if (openDialogs > 0)
        dialogs->withdrawOpenDialogs();

    listeners.call ([] (Listener& l) { l.sessionLoaded(); });

    // The session opens whole; the user learns which sounds stay silent.
    if (dialogs != nullptr && !unreadableSounds.isEmpty())
        dialogs->showWarning (unreadableSoundsTitle, describeUnreadableSounds (unreadableSounds));
}

juce::String SessionManager::describeUnreadableSounds (const juce::StringArray& unreadable)
{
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
    juce::Array<SetAsideNode> setAside;
    const auto document = readSessionDocument (folder, setAside);

    if (!document.isValid())
        return false;

    replaceDocument (document, folder, setAside);
    return true;
}

void SessionManager::resetToNewSession() { replaceDocument (createDefaultComposition(), {}, {}); }

//==============================================================================
juce::File SessionManager::withSessionExtension (const juce::File& chosen)
{
    if (chosen.getFileName().endsWithIgnoreCase (sessionExtension))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + sessionExtension);
}

void SessionManager::confirmDiscardChanges (std::function<void (bool)> done)
{
    if (!dirty)
    {
        finish (done, true);
        return;
    }

    juce::WeakReference<SessionManager> self (this);
    const auto askedAbout = documentGeneration;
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
        removeLeftoversOfKilledSaves (folder);
        setLastSessionDirectory (folder);
    }
    else
        dialogs->showWarning (SessionDialogs::openFailedTitle,
                              juce::String (SessionDialogs::openFailedMessagePrefix) + folder.getFullPathName());

    finish (done, loaded);
}

void SessionManager::saveAndReportFailure (const juce::File& folder, std::function<void (bool)> done)
{
    bool saved = false;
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
    if (sessionFolder != juce::File() && sessionFolder.isDirectory())
        saveAndReportFailure (sessionFolder, std::move (done));
    else
        saveSessionAs (std::move (done));
}

void SessionManager::saveSessionAs (std::function<void (bool)> done)
{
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
                                          self->saveAndReportFailure (withSessionExtension (chosen), done);
                                  });
}
