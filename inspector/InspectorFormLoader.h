#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

class ObjectInspector;

// Fills the inspector's page from the document: the form of one object, of
// several selected objects, or of the current Space's background, and the
// lists they offer (objects, paths to follow, MIDI devices). Everything is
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
    void refreshPathList();
    void refreshMidiOutputDevices();
    bool isAxisBound (const juce::Identifier& key) const;

    // Loads a slider from the tree unless an axis binding drives its value.
    void loadSlider (juce::Slider& slider, const juce::ValueTree& tree, const juce::Identifier& key, double fallback);
    void fillDeviceBox (const juce::String& storedDevice);
    // Reloads just the controls of these keys; false when a full reload is needed.
    bool reloadKeys (const std::set<juce::Identifier>& keys);

    // The controls that edit one object only: several objects selected, they
    // are disabled and show no value.
    void setSingleObjectControlsActive (bool active);

private:
    void loadPathPointPosition (const juce::ValueTree& object);
    void loadMidiOutput (const juce::ValueTree& object);

    ObjectInspector& owner;

    JUCE_DECLARE_NON_COPYABLE (InspectorFormLoader)
};
