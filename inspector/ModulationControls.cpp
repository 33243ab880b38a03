/*
 * Offers a parameter's modulation menu, carries out the choice and keeps track of the editor
 * panels this opens. A menu result goes through ParameterMenu::apply(), whose outcome decides
 * whether labels are refreshed and an LFO or MIDI panel opens. The presenter takes ownership of
 * the panels, while the callouts list remembers which nodes they edit and how to detach them. That
 * list lets panels be shut when this object or their nodes go.
 */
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
    // From here on services.presenter is used without a null check. One passed in is not owned
    // here and has to outlive this object, whose destructor may still dismiss panels through it.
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
    // The choice can arrive after this object or the control is gone, so both are held weakly. The
    // context is copied in, so the result is read against the menu as it was built.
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
    // A control that has gone leaves an empty area, and the panel is still opened.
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
    // Taken before the move empties the unique_ptr. The detach callback uses this raw pointer, so
    // close() first checks that the panel still exists.
    auto* shown = editor.get();
    openCallout (std::move (editor), screenArea, { lfo }, [shown] { shown->detach(); });
}

void ModulationControls::openMidiLearnPopover (const juce::ValueTree& object, const juce::Identifier& key,
                                               juce::Rectangle<int> screenArea)
{
    auto* midi = services.midiEngine;
    if (midi == nullptr || !object.isValid())
        return;
    const auto uuid = object[TreeKeys::uuid].toString();
    auto popover = std::make_unique<MidiCCMappingPopover> (midi, uuid, key, midi->getMappedCC (uuid, key));
    auto* shown = popover.get();
    openCallout (std::move (popover), screenArea, { object }, [shown] { shown->detach(); });
}

void ModulationControls::openCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea,
                                      std::vector<juce::ValueTree> editedNodes, std::function<void()> detach)
{
    // Panels that have gone leave entries with null content; dropping them here keeps the list
    // from growing. The new panel is recorded before its ownership moves to the presenter.
    callouts.erase (std::remove_if (callouts.begin(), callouts.end(), [] (auto& c) { return c.content == nullptr; }),
                    callouts.end());
    callouts.push_back ({ content.get(), std::move (editedNodes), std::move (detach) });
    services.presenter->showCallout (std::move (content), screenArea);
}

int ModulationControls::getNumOpenCallouts()
{
    // Entries of closed panels can linger until the next openCallout(), so the list's size would
    // count too many.
    return (int) std::count_if (callouts.begin(), callouts.end(), [] (auto& c) { return c.content != nullptr; });
}

void ModulationControls::close (Callout& callout)
{
    // The content is only looked at while it is still there.
    if (callout.content == nullptr)
        return;
    // Detached before it is dismissed, so a panel that loses the focus on its way out can no
    // longer write.
    if (callout.detach)
        callout.detach();
    services.presenter->dismissCallout (*callout.content);
}

void ModulationControls::closeCallouts()
{
    // The list is emptied before the first panel closes, so a call back into this class meanwhile
    // finds no entry to close twice.
    for (auto& callout : std::exchange (callouts, {}))
        close (callout);
}

void ModulationControls::closeCalloutsOutside (const juce::ValueTree& document)
{
    // An open or a new session, an undo or a delete took its object away: an
    // editor left open would write to nodes nothing reads.
    const auto isGone = [&document] (const Callout& c)
    {
        return c.content == nullptr
               || std::any_of (c.editedNodes.begin(), c.editedNodes.end(),
                               [&document] (const juce::ValueTree& node) { return !node.isAChildOf (document); });
    };
    // Entries are moved out before closing starts, so callouts isn't being walked if closing leads
    // back into this class. Those whose content is already null go too, and close() skips them.
    std::vector<Callout> gone;
    for (auto it = callouts.begin(); it != callouts.end();)
    {
        if (isGone (*it))
        {
            gone.push_back (std::move (*it));
            it = callouts.erase (it);
        }
        else
            ++it;
    }
    for (auto& callout : gone)
        close (callout);
}
