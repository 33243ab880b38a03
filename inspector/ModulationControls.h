#pragma once

#include "inspector/ModulationDisplay.h"
#include "inspector/ModulationPresenter.h"
#include "inspector/ParameterMenu.h"

#include <functional>
#include <memory>
#include <vector>

class MidiEngine;

// The inspector's hands on modulation: the parameter menu of a slider, what
// its choices do, and the LFO editor and MIDI CC call-outs it opens (also for
// the effects page). The call-outs live on the desktop, outside the panel;
// they are taken down and let go of the undo manager and the MIDI engine when
// this goes, so nothing they hold outlives what it points into.
// Message thread only.
class ModulationControls
{
public:
    struct Services
    {
        juce::UndoManager* undo = nullptr;
        MidiEngine* midiEngine = nullptr;
        const EngineReadouts* readouts = nullptr;
        // Null: JUCE's own menus and call-out boxes.
        ModulationPresenter* presenter = nullptr;
    };

    ModulationControls (InspectorContent& content, Services services, std::function<juce::ValueTree()> shownObject);
    ~ModulationControls();

    // Opens the parameter menu for the shown object's parameter at control.
    void showParameterMenu (juce::Component& control, const juce::Identifier& key);
    // Applies a menu choice to the object shown now; control may be gone.
    void handleParameterMenuResult (const ParameterMenu::Context& context, juce::Component* control, int itemId);

    void openLfoEditor (const juce::ValueTree& lfo, juce::Rectangle<int> screenArea);
    void openMidiLearnPopover (const juce::ValueTree& object, const juce::Identifier& key, juce::Rectangle<int> screenArea);

    // Takes down every call-out still up, after letting them go of what they point into.
    void closeCallouts();
    int getNumOpenCallouts();

    void refreshLabels() { display.refreshLabels (shownObject()); }
    ModulationDisplay& getDisplay() { return display; }

private:
    void track (juce::Component& content);

    Services services;
    std::function<juce::ValueTree()> shownObject;
    std::unique_ptr<ModulationPresenter> ownPresenter;
    ModulationDisplay display;
    std::vector<juce::Component::SafePointer<juce::Component>> callouts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationControls)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationControls)
};
