#pragma once

#include "model/Composition.h"
#include "model/SelectionManager.h"

#include <juce_events/juce_events.h>

// Keeps the selection to objects that are there: whatever takes objects out
// of the current Space (an undo or redo, a delete, a Space switch, an opened
// or new session) also takes them out of the selection, so every panel that
// reads it sees the same objects. A burst of removals (a session load, an
// undo of a paste) is one change of the selection, once the message loop is
// free. Message thread only.
class SelectionPruner final
    : private juce::ValueTree::Listener
    , private Composition::Listener
    , private juce::AsyncUpdater
{
public:
    SelectionPruner (Composition& composition, SelectionManager& selection);
    ~SelectionPruner() override;

    // Drops what is gone at once, instead of when the message loop is free.
    void pruneNow();

private:
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void activeSpaceChanged (Composition&, int) override;
    void handleAsyncUpdate() override;

    Composition& composition;
    SelectionManager& selection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionPruner)
};
