#pragma once

#include "inspector/effects/EffectsTabContent.h"

#include "audio/plugins/PluginManager.h"
#include "inspector/effects/ScriptedEffectsDialogs.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/TreeKeys.h"
#include "support/FakePluginFormat.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// The effects tab as the inspector uses it: driven through its buttons,
// menus and dialogs, checked in the document, the undo history and the slots.
class EffectsTab : public ::testing::Test
{
protected:
    EffectsTab()
    {
        object = createDefaultSpaceObject ("Looper", 0);
        object.setProperty (TreeKeys::uuid, "object-1", nullptr);
        composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (object, nullptr);

        pluginManager.getFormatManager().addFormat (new FakePluginFormat());
        pluginManager.getKnownPluginList().addType (FakePluginFormat::description());

        tab.setSize (300, 100);
        tab.setTargetTree (object);
    }

    static void pump() { ASSERT_TRUE (deliverPendingMessages()); }

    // Chooses an item of the add menu, as the user does after clicking "Add Effect".
    void addFromMenu (int itemId)
    {
        tab.buttonClicked (&tab.getAddEffectButton());
        ASSERT_FALSE (dialogs.menus.empty());
        dialogs.menus.back().onResult (itemId);
    }

    juce::ValueTree chain() const { return object.getChildWithName (TreeKeys::fxChain); }
    juce::ValueTree effectAt (int i) const { return chain().getChild (i); }

    juce::String undoName() const { return undo.getUndoDescription(); }

    // A value typed into a slider's box and confirmed with Return.
    static void typeInto (juce::Slider& slider, const juce::String& text)
    {
        juce::Label* box = nullptr;
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The editor hands Return to the box through the message loop.
        ASSERT_TRUE (runUntil ([box] { return box->getCurrentTextEditor() == nullptr; }));
    }

    // A slider dragged by the user through these values, in one drag.
    static void drag (juce::Slider& slider, std::initializer_list<double> values)
    {
        const juce::Slider::ScopedDragNotification dragging (slider);
        for (auto v : values)
            slider.setValue (v, juce::sendNotificationSync);
    }

    // A right click on a slider (or its text box); the parameter menu it opens
    // waits in `dialogs.menus`.
    void rightClick (juce::Component& component)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (source, {}, juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &component, &component, now, {}, now, 1, false);
        tab.mouseDown (event);
    }

    // A hosted plug-in's effect with one exposed parameter (index 0, 0 to 1, default 0.5).
    static juce::ValueTree pluginEffect (const juce::String& slotUuid, const juce::String& name, const juce::String& paramName)
    {
        juce::ValueTree effect (TreeKeys::effect);
        effect.setProperty (TreeKeys::fxSlotUuid, slotUuid, nullptr);
        effect.setProperty (TreeKeys::effectType, 100, nullptr);
        effect.setProperty (TreeKeys::enabled, true, nullptr);
        effect.setProperty (TreeKeys::pluginName, name, nullptr);
        juce::ValueTree param (TreeKeys::exposedParam);
        param.setProperty (TreeKeys::paramIndex, 0, nullptr);
        param.setProperty (TreeKeys::paramName, paramName, nullptr);
        param.setProperty (TreeKeys::paramMin, 0.0, nullptr);
        param.setProperty (TreeKeys::paramMax, 1.0, nullptr);
        param.setProperty (TreeKeys::paramDefault, 0.5, nullptr);
        param.setProperty (TreeKeys::paramValue, 0.5, nullptr);
        juce::ValueTree params (TreeKeys::exposedParams);
        params.appendChild (param, nullptr);
        effect.appendChild (params, nullptr);
        return effect;
    }

    TempFolder temp;
    juce::PropertiesFile settings{ temp / "Oskra.settings", juce::PropertiesFile::Options() };
    juce::UndoManager undo;
    Composition composition{ &undo };
    PluginManager pluginManager;
    // After the plug-in manager: a browser left open in it goes first, as the
    // program closes its dialogs before the plug-in manager goes.
    ScriptedEffectsDialogs dialogs;
    juce::ValueTree object;
    EffectsTabContent tab{ EffectsTabServices{
        composition, dialogs, nullptr, &pluginManager, [this] { return &settings; }, {} } };
};
