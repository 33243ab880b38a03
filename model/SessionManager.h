#pragma once

#include "model/OrderedListenerList.h"
#include "model/SessionDialogs.h"
#include "model/SessionStorage.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

class Composition;
class SessionAudioEngine;

// Stores the document as a session folder (SessionStorage writes and reads
// the folder) and brings a stored session back; starts new sessions; tracks
// unsaved changes; runs the user's New, Open, Save and Save As commands with
// the unsaved-changes question. Message thread only.
//
// A save never destroys the previous session. A load that fails, for whatever
// the file holds, changes nothing.
class SessionManager : private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // A session was loaded or a new one made.
        virtual void sessionLoaded() {}
        // The unsaved-changes state flipped.
        virtual void dirtyChanged (bool /*isNowDirty*/) {}
    };

    // The settings file holds "lastSessionDirectory"; without one the documents
    // folder is used and nothing is stored. Without dialogs every question is declined
    // (the program gives it its native dialogs).
    SessionManager (Composition& composition, SessionAudioEngine& audioEngine, juce::PropertiesFile* settings = nullptr,
                    std::unique_ptr<SessionDialogs> dialogs = nullptr);
    ~SessionManager() override;

    //==============================================================================
    // The session folder

    // Saves into the folder (created when needed). done (may be empty) gets the
    // result; on failure the previous "session.json" is left as it was and the
    // folder and unsaved-changes state do not change. Shows nothing itself
    // (getLastSaveError says why); the user's commands below report a failure.
    void saveSessionTo (const juce::File& folder, std::function<void (bool)> done);

    // Replaces the document by the session in the folder. Returns false, with
    // nothing changed, when its "session.json" is missing, empty, too large,
    // not a document, or has no Space.
    bool loadSessionFrom (const juce::File& folder);

    // Replaces the document by a new default one with no session folder.
    void resetToNewSession();

    bool isDirty() const { return dirty; }
    void setDirty (bool shouldBeDirty);

    // An empty File when the session was never saved or loaded.
    juce::File getSessionFolder() const { return sessionFolder; }

    // The session folder's name without its extension, or "Untitled" when there is no such folder.
    juce::String getSessionName() const;

    // Why the last load failed ("its session.json ..."); empty after a successful one.
    juce::String getLastOpenError() const { return lastOpenError; }

    // Why the last save failed; empty after a successful one.
    juce::String getLastSaveError() const { return lastSaveError; }

    // The folder holding the last session saved or opened, or the documents folder.
    juce::File getLastSessionDirectory() const;
    // Remembers the folder that holds the given session folder.
    void setLastSessionDirectory (const juce::File& sessionFolder);
    void setSettingsFile (juce::PropertiesFile* newSettings) { settings = newSettings; }

    // Shown after opening a session whose sounds the engine could not all
    // read: the title, and the message listing them.
    static constexpr const char* unreadableSoundsTitle = "Some Sounds Could Not Be Read";
    static juce::String describeUnreadableSounds (const juce::StringArray& unreadable);
    // The sounds of the last opened session that could not be read ("<file>: <why>"),
    // once they have all been read.
    const juce::StringArray& getUnreadableSounds() const noexcept { return unreadableSounds; }

    //==============================================================================
    // The user's commands. Each calls done (which may be empty) exactly once,
    // possibly before it returns. An answer that arrives after this manager is
    // gone is dropped. A save they make that fails is reported to the user
    // ("Save Failed", with what could not be written).

    // done(true) when the caller may go on: nothing unsaved, "Save" succeeded,
    // or "Don't Save". A question still open when the document is replaced
    // (by another command) is withdrawn; whatever its late answer, it then
    // gives done(false) and saves nothing.
    void confirmDiscardChanges (std::function<void (bool)> done);
    void newSession (std::function<void (bool)> done);
    void openSession (std::function<void (bool)> done);
    void saveSession (std::function<void (bool)> done);
    // A chooser answered after the document was replaced saves nothing. A
    // chosen folder that exists is replaced only after the user agrees.
    void saveSessionAs (std::function<void (bool)> done);
    // A session folder dropped on the canvas.
    void openSessionFolder (const juce::File& folder, std::function<void (bool)> done);

    // Runs first in every command above, before it looks at the document:
    // the window confirms the text still being typed into a box, so the
    // command saves or asks about what the user sees.
    std::function<void()> confirmPendingEdits;

    // A warning that another part of the program has for the user, shown
    // through the same dialogs as the commands' own.
    void showWarning (const juce::String& title, const juce::String& message);

    // True while a question or chooser of these commands awaits its answer.
    bool isAsking() const noexcept { return openDialogs > 0; }

    // The chosen name with ".kivren" appended unless it already ends with it
    // (in any case). A dot in the name ("My.Song") is kept.
    static juce::File withSessionExtension (const juce::File& chosen);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // The folder's document file, as SessionStorage names it.
    static constexpr const char* sessionFileName = SessionStorage::sessionFileName;
    static constexpr const char* sessionExtension = ".kivren";
    static constexpr const char* untitledSessionName = "Untitled";

private:
    juce::Result writeSessionFolder (const juce::File& folder);
    void replaceDocument (const juce::ValueTree& newContent, const juce::File& newFolder,
                          const juce::Array<SessionStorage::SetAsideNode>& setAside);
    void openChosenFolder (const juce::File& folder, std::function<void (bool)> done);
    void saveAndReportFailure (const juce::File& folder, std::function<void (bool)> done);
    void saveAsChosenFolder (const juce::File& folder, std::function<void (bool)> done);
    void confirmPendingEditsIfAny() const;
    void documentChanged();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { documentChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { documentChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { documentChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { documentChanged(); }

    Composition& composition;
    SessionAudioEngine& audioEngine;
    juce::PropertiesFile* settings = nullptr;
    std::unique_ptr<SessionDialogs> dialogs;
    juce::StringArray unreadableSounds;
    juce::String lastOpenError;
    juce::ValueTree root;
    juce::File sessionFolder;
    bool dirty = false;
    bool tracking = true;
    // Counts the documents that replaced one another, so an answer knows
    // whether the document it was asked about is still the open one.
    juce::uint64 documentGeneration = 0;
    int openDialogs = 0;
    juce::String lastSaveError;
    SessionStorage storage;
    OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SessionManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionManager)
};
