#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The document edits that make a value move by itself: an LFO on it, a
// binding to an axis of the owner's place, its gravity-receive mode and its
// MIDI controller mapping. The owner is a `spaceObject` (or, for an LFO on an
// effect of a Space's chain, a `space`); a key names the value as LFO targets
// and bindings store it: a tree key ("gain") or an effect's "slot:parameter".
// Each edit is one undo step of its own, named below, so the inspector's
// sliders, the effect parameters and tests make the same change. Message
// thread only.
class ModulationEdits
{
public:
    // Names of the undo steps.
    static const juce::String addLfoStep, removeLfoStep, mapAxisStep, unmapAxisStep, gravityStep, clearMidiStep;

    // First children of the owner that belong to the key, invalid for none.
    static juce::ValueTree findLfo (const juce::ValueTree& owner, juce::StringRef key);
    static juce::ValueTree findAxisBinding (const juce::ValueTree& owner, juce::StringRef key);
    static juce::ValueTree findMidiMapping (const juce::ValueTree& owner, juce::StringRef key);
    // The `bindAxis` of the first binding of the key, -1 for none.
    static int boundAxisOf (const juce::ValueTree& owner, juce::StringRef key);
    // The mapped controller of the first mapping of the key, -1 for none.
    static int mappedControllerOf (const juce::ValueTree& owner, juce::StringRef key);

    // Adds an LFO on the key at its starting settings; returns it (invalid
    // when the owner is).
    static juce::ValueTree addLfo (juce::ValueTree owner, juce::StringRef key, juce::UndoManager* undo);
    // Removes the key's last LFO (a file may hold several); false when it has none.
    static bool removeLfo (juce::ValueTree owner, juce::StringRef key, juce::UndoManager* undo);

    // Binds the key to axis 0, 1 or 2 (X, Y, Z), replacing its binding, or
    // with axis -1 takes the binding away; false when there was nothing to do.
    static bool setAxis (juce::ValueTree owner, juce::StringRef key, int axis, juce::UndoManager* undo);
    // Takes away one binding, as chosen among an axis's destinations.
    static bool removeAxisBinding (juce::ValueTree owner, const juce::ValueTree& binding, juce::UndoManager* undo);

    // The gravity-receive mode a node keeps under modeKey: 0 off, 1 attract,
    // -1 repel (an older file's true is attract).
    static int gravityModeOf (const juce::ValueTree& node, const juce::Identifier& modeKey);
    // The node is the object (its own values), the effect (a built-in
    // effect's) or the exposed parameter (a plug-in's) that keeps the mode.
    static bool setGravityMode (juce::ValueTree node, const juce::Identifier& modeKey, int mode, juce::UndoManager* undo);

    // Takes away the key's controller mapping; false when it has none.
    static bool clearMidiMapping (juce::ValueTree owner, juce::StringRef key, juce::UndoManager* undo);

    ModulationEdits() = delete;
};
