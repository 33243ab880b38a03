#pragma once

#include "model/Composition.h"

#include <juce_data_structures/juce_data_structures.h>

// The edits of the composition's Space list that the Space switcher offers:
// add, duplicate, delete and rename, each an undoable step of its own. It
// needs no window.
//
// When an undo or redo moves the current Space to another index, or takes it
// away, followCurrentSpace makes the current index follow it (or fall on the
// nearest Space left), so what is shown and heard stays the same Space.
class SpaceListEditor final
    : private juce::ValueTree::Listener
    , private Composition::Listener
{
public:
    explicit SpaceListEditor (Composition& composition);
    ~SpaceListEditor() override;

    // Adds a default Space at the end; returns its index.
    int addSpace();
    // Adds a copy of the Space at the end, its objects and effect slots with
    // identities of their own; false when there is no such Space.
    bool duplicateSpace (int spaceIndex);
    // A Space may go while another is left.
    bool canDeleteSpace (int spaceIndex) const;
    // Removes the Space; the current one stays current, or its successor takes its place.
    void deleteSpace (int spaceIndex);
    // An empty (or blank) name, or a Space that is gone, renames nothing.
    void renameSpace (int spaceIndex, const juce::String& newName);

    // After the Space list changed: keeps the current Space current (see above).
    void followCurrentSpace();

    // Called whenever a Space is added, removed or moved, by an edit or by an
    // undo or redo, once this editor has taken note of it.
    std::function<void()> onSpaceListChanged;

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void activeSpaceChanged (Composition&, int) override;
    bool isSpaceListEvent (const juce::ValueTree& parent) const;
    void spaceListChanged();

    Composition& composition;
    juce::ValueTree root;
    // The Space the composition's listeners were last told about, and whether
    // an undo or redo has changed the list since.
    juce::ValueTree announcedSpace;
    bool listChangedByUndo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceListEditor)
};
