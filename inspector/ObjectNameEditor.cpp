/*
 * Loading and committing share the last loaded object and text, so an unfinished rename survives
 * reloads of the same object and is not written to another one.
 */
#include "inspector/ObjectNameEditor.h"

#include "model/ShownName.h"
#include "model/TreeKeys.h"

ObjectNameEditor::ObjectNameEditor()
{
    // A typed or pasted name is kept to what the interface shows.
    setInputRestrictions (ShownName::maxCharacters);
}

bool ObjectNameEditor::isRenaming() { return hasKeyboardFocus (true) || getText() != loadedName; }

void ObjectNameEditor::load (const juce::ValueTree& object)
{
    if (loadedFor == object && isRenaming())
        return;
    loadedName = ShownName::of (object.getProperty (TreeKeys::name).toString());
    loadedFor = object;
    setText (loadedName, false);
}

void ObjectNameEditor::commitTo (juce::ValueTree object, juce::UndoManager* undo)
{
    const auto text = getText();
    if (!object.isValid() || object != loadedFor || ShownName::isUnchanged (text, object.getProperty (TreeKeys::name).toString()))
        return;

    // Set before the write, which notifies tree listeners at once: a reload from there then sees
    // an uncommitted rename only while focus is held.
    loadedName = text;
    if (undo != nullptr)
        undo->beginNewTransaction (renameObject);
    object.setProperty (TreeKeys::name, text, undo);
}
