#pragma once

#include "inspector/ObjectInspector.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"
#include "support/MessageLoop.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

// Answers the inspector's file requests the way a test scripts them.
class ScriptedInspectorFiles : public InspectorFilePresenter
{
public:
    void chooseFile (Kind kind, const juce::String& title, const juce::String& patterns,
                     std::function<void (const juce::File&)> onChosen) override
    {
        lastKind = kind;
        lastTitle = title;
        lastPatterns = patterns;
        pending = std::move (onChosen);
    }

    // The user picks this file in the last chooser opened.
    void choose (const juce::File& file)
    {
        if (auto callback = std::exchange (pending, nullptr))
            callback (file);
    }

    void showFileProblem (const juce::String& title, const juce::String& message) override
    {
        problems.add (title + ": " + message);
    }

    Kind lastKind = Kind::soundFile;
    juce::String lastTitle, lastPatterns;
    // What the user was told about files that were not taken, as "title: message".
    juce::StringArray problems;
    std::function<void (const juce::File&)> pending;
};

// A document with an undo manager, a selection and an inspector 280 px wide
// showing it, driven through the inspector's own handlers.
class InspectorFixture : public ::testing::Test
{
protected:
    InspectorFixture() { makeInspector(); }

    void makeInspector (MidiEngine* midi = nullptr)
    {
        inspector.reset();
        inspector = std::make_unique<ObjectInspector> (composition, selection, InspectorServices{ nullptr, midi, &files });
        inspector->setSize (280, 800);
    }

    juce::ValueTree objects() { return composition.getCurrentSpace().getChildWithName (TreeKeys::objects); }

    juce::ValueTree addObject (const juce::String& name, ObjectType type)
    {
        auto object = createDefaultSpaceObject (name, (int) type);
        objects().appendChild (object, &undoManager);
        return object;
    }

    juce::String uuidOf (const juce::ValueTree& object) { return object.getProperty (TreeKeys::uuid).toString(); }

    void select (const juce::ValueTree& object) { selection.selectOnly (uuidOf (object)); }

    // Lets posted refreshes run.
    static void deliverMessages() { ASSERT_TRUE (deliverPendingMessages()); }

    InspectorContent& content() { return inspector->getContent(); }

    // A slider moved by the user: one drag from its current value to the value.
    void drag (juce::Slider& slider, double value)
    {
        const juce::Slider::ScopedDragNotification dragging (slider);
        slider.setValue (value, juce::sendNotificationSync);
    }

    // A button clicked by the user: it toggles first when clicks toggle it.
    void click (juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState (!button.getToggleState(), juce::dontSendNotification);
        if (button.onClick)
            button.onClick();
    }

    void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

    std::vector<InspectorSection> shownSections()
    {
        std::vector<InspectorSection> shown;
        for (int i = 0; i < numInspectorSections; ++i)
            if (content().isSectionShown ((InspectorSection) i))
                shown.push_back ((InspectorSection) i);
        return shown;
    }

    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    SelectionManager selection;
    ScriptedInspectorFiles files;
    std::unique_ptr<ObjectInspector> inspector;
};
