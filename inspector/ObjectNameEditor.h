#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The editor of the name row: it shows the shown object's name, cut to what
// the interface shows, and keeps the user's rename until it is committed. A
// rename is one "Rename Object" step; a name too long to show whole stays as
// stored unless the user changed the text shown.
class ObjectNameEditor : public juce::TextEditor
{
public:
    static constexpr const char* renameObject = "Rename Object";

    ObjectNameEditor();

    // Shows the object's name, unless a rename of it is being typed (also
    // when the editor has just lost focus and its commit is on its way).
    void load (const juce::ValueTree& object);
    // Text typed or focus held that no commit has taken yet.
    bool isRenaming();
    // Writes the text to the object if it is the one loaded and the text
    // names it anew.
    void commitTo (juce::ValueTree object, juce::UndoManager* undo);

private:
    // The object and name last loaded: text that differs is a rename.
    juce::ValueTree loadedFor;
    juce::String loadedName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectNameEditor)
};
