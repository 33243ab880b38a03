/*
 * Carries a stored on/off value to a button and its clicks back to one object or a group. Both
 * load methods set the button silently, so clicked runs for the user's clicks and not for a
 * reload.
 */
#include "inspector/sections/StoredSwitchAttachment.h"

#include "inspector/sections/InspectorSectionHost.h"
#include "inspector/sections/SectionComponent.h"

StoredSwitchAttachment::StoredSwitchAttachment (juce::Button& buttonToUse, const juce::Identifier& keyToUse, bool shownWhenAbsent)
    : button (buttonToUse)
    , key (keyToUse)
    , absentValue (shownWhenAbsent)
{
    button.onClick = [this] { clicked(); };
}

void StoredSwitchAttachment::load (const juce::ValueTree& object)
{
    button.setToggleState ((bool) object.getProperty (key, absentValue), juce::dontSendNotification);
}

void StoredSwitchAttachment::loadGroup (const std::vector<juce::ValueTree>& objects)
{
    // allOn starts true so that one kept "off" settles it; anyKept stops a list without keepers
    // from showing as on.
    auto anyKept = false, allOn = true;
    for (auto& object : objects)
    {
        if (!keeps (object))
            continue;
        anyKept = true;
        allOn = allOn && (bool) object.getProperty (key, absentValue);
    }
    button.setToggleState (anyKept && allOn, juce::dontSendNotification);
}

void StoredSwitchAttachment::clicked()
{
    if (host == nullptr || host->isLoading())
        return;
    auto* undo = host->getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction (SectionComponent::toggleProperty);

    // Nothing here flips the state, so the button must toggle itself on a click. A mixed group
    // shows off, and its first click therefore turns every keeper on.
    const auto on = button.getToggleState();
    if (host->isEditingGroup())
    {
        if (editsGroup)
            for (auto& object : host->getGroup())
                if (keeps (object))
                    object.setProperty (key, on, undo);
    }
    else if (auto object = host->getEditedObject(); object.isValid())
        object.setProperty (key, on, undo);
}
