#pragma once

#include "InspectorFixture.h"
#include "ScriptedModulationPresenter.h"
#include "audio/midi/FakeMidiDevices.h"
#include "audio/midi/MidiEngine.h"
#include "inspector/LFOEditorCallout.h"
#include "inspector/MidiCCMappingPopover.h"
#include "support/QuietReadouts.h"

#include <map>

// Read-outs a test sets by hand: oscillator and gravity amounts per key and
// a modulated position, for one object or all.
class ScriptedReadouts final : public QuietReadouts
{
public:
    float getLfoModulation (const juce::String&, const juce::Identifier& target) const override
    {
        const auto found = lfo.find (target.toString());
        return found != lfo.end() ? found->second : 0.0f;
    }
    float getGravityModulation (const juce::String&, const juce::Identifier& key) const override
    {
        const auto found = gravity.find (key.toString());
        return found != gravity.end() ? found->second : 0.0f;
    }
    bool getModulatedPosition (const juce::String&, float& x, float& y, float& z) const override
    {
        ++positionReads;
        if (!hasPosition)
            return false;
        x = position[0], y = position[1], z = position[2];
        return true;
    }

    std::map<juce::String, float> lfo, gravity;
    bool hasPosition = false;
    float position[3] = { 0.0f, 0.0f, 0.0f };
    // Every look at the shown object's moving values reads its position once.
    mutable int positionReads = 0;
};

// An inspector with a real MIDI engine on the same document, scripted menus
// and call-outs, and scripted read-outs.
class ModulationFixture : public InspectorFixture
{
protected:
    ModulationFixture()
    {
        midi = std::make_unique<MidiEngine> (composition, std::make_unique<FakeMidiDevices> (midiDevices));
        midi->setCurrentSpace (composition.getCurrentSpace());
        remakeInspector();
    }

    ~ModulationFixture() override { inspector.reset(); }

    void remakeInspector()
    {
        inspector.reset();
        inspector = std::make_unique<ObjectInspector> (
            composition, selection,
            InspectorServices{ nullptr, midi.get(), &files, nullptr, {}, nullptr, &presenter, &readouts });
        inspector->setSize (280, 1600);
    }

    // A right click on the slider's thumb; returns the menu shown, one line per item.
    juce::StringArray rightClick (juce::Slider& slider)
    {
        const auto before = presenter.menusShown;
        const auto x = (float) slider.getPositionOfValue (slider.getValue());
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, { x, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &slider, &slider, juce::Time::getCurrentTime(), { x, 10.0f },
                                  juce::Time::getCurrentTime(), 1, false);
        inspector->mouseDown (e);
        return presenter.menusShown > before ? presenter.lastMenuLines() : juce::StringArray();
    }

    // Opens the slider's menu and picks the item.
    void pick (juce::Slider& slider, int itemId)
    {
        rightClick (slider);
        presenter.choose (itemId);
    }

    juce::String labelOf (juce::Slider& slider) { return content().labelFor (slider)->getText(); }

    // The controller message as a MIDI input delivers it, then the message loop.
    void sendController (int channel, int controller, int value)
    {
        midi->handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (channel, controller, value));
        deliverMessages();
    }

    std::shared_ptr<FakeMidiDevices::State> midiDevices = std::make_shared<FakeMidiDevices::State>();
    std::unique_ptr<MidiEngine> midi;
    ScriptedModulationPresenter presenter;
    ScriptedReadouts readouts;
};
