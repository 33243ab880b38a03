#pragma once

#include "model/Composition.h"
#include "model/SessionAudioEngine.h"
#include "model/SessionManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Session folders the benchmarks open, written by the session manager itself
// (so audio files are copied in as a user's save copies them).
namespace SessionFolder
{
// Stands in for the audio engine when the model works alone.
class SilentSessionEngine final : public SessionAudioEngine
{
public:
    void captureAudioPluginStates() override {}
    void setCurrentSpace (const juce::ValueTree&) override {}
    void removeAllObjects() override {}
};

// Saves a new session whose current Space `fill` fills into `folder`; true when saved.
inline bool write (const juce::File& folder, const std::function<void (juce::ValueTree space)>& fill)
{
    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    fill (composition.getCurrentSpace());
    SilentSessionEngine engine;
    SessionManager sessions (composition, engine);
    bool saved = false;
    sessions.saveSessionTo (folder, [&saved] (bool result) { saved = result; });
    return saved;
}
} // namespace SessionFolder
