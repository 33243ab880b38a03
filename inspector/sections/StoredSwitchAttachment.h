#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class InspectorSectionHost;

// Binds a toggle button to one stored switch, beside the slider's
// StoredValueAttachment. Loading sets the button without notification; a
// click, once the page is not loading, writes the new state as one "Toggle
// Property" step to the edited object or, for a switch that edits a group,
// to each object of the group that keeps it.
class StoredSwitchAttachment
{
public:
    StoredSwitchAttachment (juce::Button& button, const juce::Identifier& key, bool shownWhenAbsent);

    void setHost (InspectorSectionHost* hostToUse) { host = hostToUse; }

    // Whether a click with several objects shown sets them all.
    bool editsGroup = false;
    // The objects that keep the switch; every object when not set.
    std::function<bool (const juce::ValueTree& object)> isKeptBy;

    juce::Button& getButton() const noexcept { return button; }
    const juce::Identifier& getKey() const noexcept { return key; }

    void load (const juce::ValueTree& object);
    // On when it is on for every object that keeps it (off for none).
    void loadGroup (const std::vector<juce::ValueTree>& objects);

private:
    void clicked();
    bool keeps (const juce::ValueTree& object) const { return !isKeptBy || isKeptBy (object); }

    juce::Button& button;
    const juce::Identifier key;
    const bool absentValue;
    InspectorSectionHost* host = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoredSwitchAttachment)
};
