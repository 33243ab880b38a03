#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class InspectorSectionHost;

// Binds a combo box to one stored whole number, beside the slider's
// StoredValueAttachment: the item with id value + idOffset shows the value
// (ids start at 1, so a list of modes 0, 1, 2 has offset 1, and a list that
// begins with an "Off" item for -1 has offset 2). Loading selects without
// notification; a choice for the edited object, once the page is not
// loading, is written as one "Change Property" step, with whatever the
// section's afterChoice brings along in the same step.
class StoredChoiceAttachment
{
public:
    StoredChoiceAttachment (juce::ComboBox& box, const juce::Identifier& key, int shownWhenAbsent, int idOffset = 1);

    void setHost (InspectorSectionHost* hostToUse) { host = hostToUse; }

    // Runs after the choice is written, within its step.
    std::function<void (juce::ValueTree object)> afterChoice;

    juce::ComboBox& getBox() const noexcept { return box; }
    const juce::Identifier& getKey() const noexcept { return key; }

    void load (const juce::ValueTree& object);

private:
    void chosen();

    juce::ComboBox& box;
    const juce::Identifier key;
    const int absentValue;
    const int offset;
    InspectorSectionHost* host = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoredChoiceAttachment)
};
