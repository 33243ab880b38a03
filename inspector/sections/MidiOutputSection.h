#pragma once

#include "inspector/sections/SectionComponent.h"

// MIDI OUTPUT: the controllers the object's X, Y and Z positions are sent as
// ("Off" or CC 0 to 127) and the device they go to. The device list is read
// once and again when the user opens it, so a device plugged in since shows
// up without every reload asking the system. It edits one object only.
class MidiOutputSection : public SectionComponent
{
public:
    MidiOutputSection();
    ~MidiOutputSection() override;

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneSoundObject() || shown.isGroup(); }
    void load (const juce::ValueTree& object) override;
    void setEditsOneObject (bool oneObject) override;
    // Enumerates the MIDI output devices again.
    void readDevices();

    void mouseDown (const juce::MouseEvent& e) override;

    juce::ComboBox ccXBox, ccYBox, ccZBox, deviceBox;

private:
    void placeControls (int& y, int width) override;
    void fillDeviceBox (const juce::String& storedDevice);

    juce::StringArray deviceNames;
};
