/*
 * Fills a combo box from the children of a tree node and turns the user's choice back into a
 * selection by uuid. The item id, child index plus one, links the two, so the node listed last is
 * kept for the lookup.
 */
#include "inspector/ObjectSelectorBox.h"

#include "model/SelectionManager.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

ObjectSelectorBox::ObjectSelectorBox (SelectionManager& selectionToUse)
    : selection (selectionToUse)
{
    setTextWhenNothingSelected ("Select Object...");
    // Items are numbered by their place in the listed node, from 1.
    onChange = [this]
    {
        const auto id = getSelectedId();
        if (id > 0 && id - 1 < listed.getNumChildren())
            selection.selectOnly (listed.getChild (id - 1).getProperty (TreeKeys::uuid).toString());
    };
}

void ObjectSelectorBox::list (const juce::ValueTree& objects)
{
    const auto rememberedId = getSelectedId();
    clear (juce::dontSendNotification);

    listed = objects;
    for (int i = 0; i < listed.getNumChildren(); ++i)
    {
        auto child = listed.getChild (i);
        // A skipped child still uses up its number, so ids keep matching child indices.
        if (!child.hasType (TreeKeys::spaceObject))
            continue;
        const auto name = ShownName::of (child.getProperty (TreeKeys::name).toString());
        addItem (name.isEmpty() ? juce::String ("Untitled") : name, i + 1);
    }

    if (rememberedId > 0 && getNumItems() >= rememberedId)
        setSelectedId (rememberedId, juce::dontSendNotification);
}

// Index -1 becomes id 0, which the combo box takes as nothing chosen.
void ObjectSelectorBox::showChosen (int index) { setSelectedId (index + 1, juce::dontSendNotification); }
