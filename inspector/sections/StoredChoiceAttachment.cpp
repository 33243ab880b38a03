/*
 * Turns a combo box's item ids into stored whole numbers and back through one offset: load adds
 * it, chosen subtracts it. The box's onChange leads to chosen, which writes nothing until a host
 * is set and its loading is over.
 */
#include "inspector/sections/StoredChoiceAttachment.h"

#include "inspector/sections/InspectorSectionHost.h"
#include "inspector/sections/SectionComponent.h"

StoredChoiceAttachment::StoredChoiceAttachment (juce::ComboBox& boxToUse, const juce::Identifier& keyToUse, int shownWhenAbsent,
                                                int idOffset)
    : box (boxToUse)
    , key (keyToUse)
    , absentValue (shownWhenAbsent)
    , offset (idOffset)
{
    box.onChange = [this] { chosen(); };
}

void StoredChoiceAttachment::load (const juce::ValueTree& object)
{
    // A value below the list (a controller number under -1) shows the first item.
    box.setSelectedId (juce::jmax (1, (int) object.getProperty (key, absentValue) + offset), juce::dontSendNotification);
}

void StoredChoiceAttachment::chosen()
{
    if (host == nullptr || host->isLoading())
        return;
    auto object = host->getEditedObject();
    const auto id = box.getSelectedId();
    // An id of 0 means that no item is selected, so there is no value to store.
    if (!object.isValid() || id <= 0)
        return;

    auto* undo = host->getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction (SectionComponent::changeProperty);
    // With offset 2, the item with id 1 stores -1 and id 2 stores 0.
    object.setProperty (key, id - offset, undo);
    if (afterChoice)
        afterChoice (object);
}
