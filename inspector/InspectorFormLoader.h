#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

class ObjectInspector;

// Chooses the inspector's form and has its sections fill it from the
// document: the form of one object, of several selected objects, or of the
// current Space's background, and the object selector above it. Everything is
// loaded without notification, so loading never writes to the document.
class InspectorFormLoader
{
public:
    explicit InspectorFormLoader (ObjectInspector& owner);

    void refreshFromObject();
    void showMultiSelection();
    // Reloads the multi-selection form's values from the selected objects.
    void loadMultiSelection();
    void showSpaceForm();
    void refreshSpaceForm();
    void resetSectionStates();
    void refreshObjectSelector();
    bool isAxisBound (const juce::Identifier& key) const;

    // Reloads just the controls of these keys; false when a full reload is needed.
    bool reloadKeys (const std::set<juce::Identifier>& keys);

    // The controls that edit one object only: several objects selected, they
    // are disabled and show no value.
    void setSingleObjectControlsActive (bool active);

private:
    ObjectInspector& owner;

    JUCE_DECLARE_NON_COPYABLE (InspectorFormLoader)
};
