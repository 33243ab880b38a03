#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SelectionManager;

// The combo box above the inspector's tabs: the objects of the current Space
// by name, in their order in the Space; choosing one selects it alone. What
// the program shows there (a refresh, the object shown) never changes the
// selection. Message thread only.
class ObjectSelectorBox : public juce::ComboBox
{
public:
    explicit ObjectSelectorBox (SelectionManager& selection);

    // Lists the objects of an `objects` node; the item chosen before stays
    // chosen while the list still reaches it.
    void list (const juce::ValueTree& objects);
    // Shows the object at this index of the listed node as chosen, or none for -1.
    void showChosen (int index);

private:
    SelectionManager& selection;
    juce::ValueTree listed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectSelectorBox)
};
