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
// the effects page). It also keeps the inspector's other call-outs (the colour
// selector). The call-outs live on the desktop, outside the panel; each
// belongs to nodes of the document, and is taken down once one of them has
// left it, and when this goes, letting go of what it holds first, so nothing
// it holds outlives what it points into. Message thread only.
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
    // Shows a call-out that edits these nodes; detach makes it let go of them
    // and of whatever else it writes to.
    void openCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea,
                      std::vector<juce::ValueTree> editedNodes, std::function<void()> detach);

    // Takes down every call-out still up, after letting them go of what they point into.
    void closeCallouts();
    // Takes down the call-outs whose nodes are no longer all inside the document.
    void closeCalloutsOutside (const juce::ValueTree& document);
    int getNumOpenCallouts();

    void refreshLabels() { display.refreshLabels (shownObject()); }
    ModulationDisplay& getDisplay() { return display; }

private:
    struct Callout
    {
        juce::Component::SafePointer<juce::Component> content;
        std::vector<juce::ValueTree> editedNodes;
        std::function<void()> detach;
    };

    void close (Callout& callout);

    Services services;
    std::function<juce::ValueTree()> shownObject;
    std::unique_ptr<ModulationPresenter> ownPresenter;
    ModulationDisplay display;
    std::vector<Callout> callouts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationControls)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationControls)
};
