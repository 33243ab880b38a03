#include "inspector/ModulationControls.h"

#include "audio/midi/MidiEngine.h"
#include "inspector/LFOEditorCallout.h"
#include "inspector/MidiCCMappingPopover.h"
#include "inspector/NativeModulationPresenter.h"
#include "model/TreeKeys.h"

#include <algorithm>
#include <utility>

ModulationControls::ModulationControls (InspectorContent& content, Services servicesToUse,
                                        std::function<juce::ValueTree()> getShownObject)
    : services (servicesToUse)
    , shownObject (std::move (getShownObject))
    , display (content, services.readouts)
{
    if (services.presenter == nullptr)
    {
        ownPresenter = std::make_unique<NativeModulationPresenter>();
        services.presenter = ownPresenter.get();
    }
}

ModulationControls::~ModulationControls() { closeCallouts(); }

void ModulationControls::showParameterMenu (juce::Component& control, const juce::Identifier& key)
{
    const auto object = shownObject();
    if (!object.isValid() || key.isNull())
        return;

    const auto context = ParameterMenu::makeContext (object, key);
    juce::WeakReference<ModulationControls> weakThis (this);
    juce::Component::SafePointer<juce::Component> safeControl (&control);
    services.presenter->showMenu (ParameterMenu::build (object, context), control,
                                  [weakThis, safeControl, context] (int itemId)
                                  {
                                      if (auto* self = weakThis.get())
                                          self->handleParameterMenuResult (context, safeControl.getComponent(), itemId);
                                  });
}

void ModulationControls::handleParameterMenuResult (const ParameterMenu::Context& context, juce::Component* control, int itemId)
{
    // The object shown when the item is chosen, which may differ from the one the menu opened on.
    const auto object = shownObject();
    if (!object.isValid())
        return;

    const auto outcome = ParameterMenu::apply (object, context, itemId, services.undo);
    const auto area = control != nullptr ? control->getScreenBounds() : juce::Rectangle<int>();

    if (outcome.bindingsChanged)
        refreshLabels();
    if (outcome.lfoToEdit.isValid())
        openLfoEditor (outcome.lfoToEdit, area);
    if (outcome.openMidiLearn)
        openMidiLearnPopover (object, context.key, area);
}

void ModulationControls::openLfoEditor (const juce::ValueTree& lfo, juce::Rectangle<int> screenArea)
{
    if (!lfo.isValid())
        return;
    auto editor = std::make_unique<LFOEditorCallout> (lfo, services.undo);
    track (*editor);
    services.presenter->showCallout (std::move (editor), screenArea);
}

void ModulationControls::openMidiLearnPopover (const juce::ValueTree& object, const juce::Identifier& key,
                                               juce::Rectangle<int> screenArea)
{
    auto* midi = services.midiEngine;
    if (midi == nullptr || !object.isValid())
        return;
    const auto uuid = object[TreeKeys::uuid].toString();
    auto popover = std::make_unique<MidiCCMappingPopover> (midi, uuid, key, midi->getMappedCC (uuid, key));
    track (*popover);
    services.presenter->showCallout (std::move (popover), screenArea);
}

void ModulationControls::track (juce::Component& content)
{
    callouts.erase (std::remove_if (callouts.begin(), callouts.end(), [] (auto& c) { return c == nullptr; }), callouts.end());
    callouts.emplace_back (&content);
}

int ModulationControls::getNumOpenCallouts()
{
    return (int) std::count_if (callouts.begin(), callouts.end(), [] (auto& c) { return c != nullptr; });
}

void ModulationControls::closeCallouts()
{
    for (auto& callout : std::exchange (callouts, {}))
    {
        if (callout == nullptr)
            continue;
        if (auto* editor = dynamic_cast<LFOEditorCallout*> (callout.getComponent()))
            editor->detach();
        if (auto* popover = dynamic_cast<MidiCCMappingPopover*> (callout.getComponent()))
            popover->detach();
        services.presenter->dismissCallout (*callout);
    }
}
