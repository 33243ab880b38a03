#pragma once

#include "inspector/InspectorFilePresenter.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class AudioEngine;
class MidiEngine;
class ModulationControls;
class SelectionManager;

// What a section of the inspector's page needs from the panel that holds it:
// what it edits, the undo manager its edits go through, and the services its
// buttons use. A section without a host (a page built on its own) edits nothing.
class InspectorSectionHost
{
public:
    virtual ~InspectorSectionHost() = default;

    virtual juce::UndoManager* getUndoManager() const = 0;
    // The one object the page edits; invalid while several objects or the Space are shown.
    virtual juce::ValueTree getEditedObject() = 0;
    // Several objects shown at once, and which.
    virtual bool isEditingGroup() const = 0;
    virtual std::vector<juce::ValueTree> getGroup() const = 0;
    // The current Space while its background form is shown; invalid otherwise.
    virtual juce::ValueTree getEditedSpace() const = 0;
    // True while the page is being filled from the document: nothing is written then.
    virtual bool isLoading() const = 0;
    // An axis binding drives this key's value on the edited object.
    virtual bool isAxisBound (const juce::Identifier& key) const = 0;

    virtual SelectionManager& getSelection() = 0;
    virtual AudioEngine* getAudioEngine() = 0;
    virtual MidiEngine* getMidiEngine() = 0;
    virtual InspectorFilePresenter& getFiles() = 0;
    virtual ModulationControls& getModulationControls() = 0;

    // A section changed what it shows (a step count, a point added): the page is laid out again.
    virtual void sectionLayoutChanged() = 0;
    // A drag over several objects ended: the group form shows what was stored.
    virtual void groupEditEnded() = 0;
    // The user asked to pick a colour, starting from this one.
    virtual void askForColour (juce::Colour start) = 0;
};
