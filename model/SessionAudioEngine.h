#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// What saving and loading a session need from the audio engine. The engine
// implements it; the session code knows nothing else about audio. Every call
// is made on the message thread; the engine takes its own lock inside.
class SessionAudioEngine
{
public:
    virtual ~SessionAudioEngine() = default;

    // Before a save: store the state of every hosted plug-in of the current
    // Space in the document (`pluginState` of each plug-in effect), without undo.
    virtual void captureAudioPluginStates() = 0;

    // Switches the sound to another Space node of the document. An invalid tree
    // means no Space: a load or new session first drops the current one.
    virtual void setCurrentSpace (const juce::ValueTree& space) = 0;

    // Releases and drops every object's processors; called while the document
    // is being replaced.
    virtual void removeAllObjects() = 0;

    // The sounds it could not read since the last call ("<file>: <why>"),
    // and forgets them.
    virtual juce::StringArray takeSoundLoadWarnings() { return {}; }

    // Calls back once every sound it was asked to read so far has been read
    // or refused; at once when none is being read.
    virtual void whenSoundsAreRead (std::function<void()> callback) { callback(); }

    // Before a save: reads again every sound whose file changed on disk
    // since it was read, so that the copies the save makes are what is heard.
    virtual void reloadChangedSounds() {}
};
