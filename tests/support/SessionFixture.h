#pragma once

#include "model/Composition.h"
#include "model/SessionManager.h"
#include "support/RecordingSessionEngine.h"
#include "support/ScriptedSessionDialogs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

// A document, its undo manager, a recording engine, a settings file and a
// session manager with scripted dialogs, in a fresh temporary folder. The log
// records what the session and the document tell their listeners, in order:
// "dirty true", "dirty false", "loaded", "space <index>".
class SessionFixture
    : public ::testing::Test
    , public SessionManager::Listener
    , public Composition::Listener
{
public:
    SessionFixture();
    ~SessionFixture() override;

    // Counts how often a command's completion was called and with what.
    struct Completion
    {
        std::function<void (bool)> callback();
        int calls() const { return state->calls; }
        bool result() const { return state->result; }

    private:
        struct State
        {
            int calls = 0;
            bool result = false;
        };
        std::shared_ptr<State> state = std::make_shared<State>();
    };

    // An undoable edit of the document, as a user would make.
    void edit (const juce::String& newName = "Edited");
    // A wave looper playing the file, added to the current Space with undo.
    juce::ValueTree addWaveLooper (const juce::File& audioFile);
    // Saves and expects success.
    void saveTo (const juce::File& folder);
    // A small WAV file with content that depends on the seed.
    static juce::File writeAudio (const juce::File& file, int seed = 1, int numSamples = 2000);
    juce::String documentText();
    // The names of every entry of the folder, sorted.
    static juce::StringArray namesIn (const juce::File& folder);
    juce::File settingsLastSessionDirectory() const;

    void sessionLoaded() override { log.add ("loaded"); }
    void dirtyChanged (bool isNowDirty) override { log.add (isNowDirty ? "dirty true" : "dirty false"); }
    void activeSpaceChanged (Composition&, int index) override { log.add ("space " + juce::String (index)); }

    TempFolder temp;
    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    RecordingSessionEngine engine;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::shared_ptr<ScriptedSessionDialogs::Script> dialogs = std::make_shared<ScriptedSessionDialogs::Script>();
    std::unique_ptr<SessionManager> sessions;
    juce::StringArray log;
};
