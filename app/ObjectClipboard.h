#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Composition;
class SelectionManager;

// The in-memory clipboard of sound objects and paths. It holds deep copies of
// `spaceObject` nodes; it is never written to disk or to the system clipboard,
// and it outlives Space switches and session loads until the next copy.
// Message thread only.
class ObjectClipboard
{
public:
    ObjectClipboard() = default;

    // True once a copy has put at least one object on the clipboard.
    bool hasObjects() const { return contents.isValid() && contents.getNumChildren() > 0; }
    // Invalid until the first copy.
    const juce::ValueTree& getContents() const { return contents; }

    // Replaces the clipboard with copies of the selected objects of the current
    // Space, in selection order. Does nothing (the old contents stay) when
    // nothing is selected or the Space has no object list.
    void copySelection (const Composition& composition, const SelectionManager& selection);

    // Appends a copy of every clipboard object to the current Space as one undo
    // step: fresh uuid, X and Y (of a Path's points too) moved by 0.03 and
    // kept inside the cube, " copy" added to the name once. The last pasted object ends up the only one selected.
    void paste (Composition& composition, SelectionManager& selection);

    // Selects every object and path of the current Space.
    static void selectAll (const Composition& composition, SelectionManager& selection);

    static const juce::Identifier clipboardType;
    static constexpr const char* pasteTransactionName = "Paste Objects";
    static constexpr const char* copySuffix = " copy";
    static constexpr float pasteOffset = 0.03f;

private:
    // The pasted form of one clipboard node, detached from any tree.
    static juce::ValueTree makePastedCopy (const juce::ValueTree& source);

    juce::ValueTree contents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectClipboard)
};
