/*
 * Stores which controllers an object's three positions use and which device receives them. The
 * controller boxes write through choice attachments; the device box writes by hand, because its
 * value is a name from a list that can change. readDevices fills deviceNames, which is empty until
 * it has run, and load and mouseDown rebuild the box from that list.
 */
#include "inspector/sections/MidiOutputSection.h"

#include "audio/midi/MidiEngine.h"
#include "model/TreeKeys.h"

MidiOutputSection::MidiOutputSection()
    : SectionComponent ("MIDI OUTPUT")
{
    const std::pair<juce::ComboBox*, const juce::Identifier*> ccBoxes[] = { { &ccXBox, &TreeKeys::midiOutCCX },
                                                                            { &ccYBox, &TreeKeys::midiOutCCY },
                                                                            { &ccZBox, &TreeKeys::midiOutCCZ } };
    for (auto [box, key] : ccBoxes)
    {
        box->addItem ("Off", 1);
        // Ids are shifted by 2 because a combo box uses 0 for no selection and 1 is "Off": CC 0
        // has id 2 and CC 127 has id 129.
        for (int cc = 0; cc < 128; ++cc)
            box->addItem ("CC " + juce::String (cc), cc + 2);
        box->setSelectedId (1, juce::dontSendNotification);
        // "Off" (-1) is the first item.
        attachChoice (*box, *key, -1, 2);
    }
    deviceBox.addItem ("None", 1);
    onChoiceDo (deviceBox, [this] (juce::ValueTree object, int id)
                { object.setProperty (TreeKeys::midiOutDevice, id > 1 ? deviceBox.getText() : juce::String(), undo()); });
    // The flag true also delivers clicks on the box's child components, which mouseDown accepts
    // through isParentOf.
    deviceBox.addMouseListener (this, true);

    addRow ("CC X:", ccXBox);
    addRow ("CC Y:", ccYBox);
    addRow ("CC Z:", ccZBox);
    addRow ("Device:", deviceBox);
}

MidiOutputSection::~MidiOutputSection() { deviceBox.removeMouseListener (this); }

void MidiOutputSection::readDevices()
{
    auto* midi = host != nullptr ? host->getMidiEngine() : nullptr;
    deviceNames = midi != nullptr ? midi->getOutputDeviceNames() : juce::StringArray();
}

void MidiOutputSection::mouseDown (const juce::MouseEvent& e)
{
    const auto onDeviceBox = e.eventComponent == &deviceBox || deviceBox.isParentOf (e.eventComponent);
    if (!onDeviceBox || e.mods.isRightButtonDown() || host == nullptr)
        return;
    readDevices();
    if (auto object = host->getEditedObject(); object.isValid())
        fillDeviceBox (object.getProperty (TreeKeys::midiOutDevice).toString());
}

void MidiOutputSection::load (const juce::ValueTree& object)
{
    loadAttachments (object);
    fillDeviceBox (object.getProperty (TreeKeys::midiOutDevice).toString());
}

void MidiOutputSection::fillDeviceBox (const juce::String& storedDevice)
{
    deviceBox.clear (juce::dontSendNotification);
    deviceBox.addItem ("None", 1);
    deviceBox.addItemList (deviceNames, 2);
    const auto index = deviceNames.indexOf (storedDevice);
    // A device at index 0 gets id 2. A stored device that isn't listed shows as "None", but the
    // silent selection leaves its name in the tree, so it shows again once it is listed.
    deviceBox.setSelectedId (storedDevice.isNotEmpty() && index >= 0 ? index + 2 : 1, juce::dontSendNotification);
}

void MidiOutputSection::setEditsOneObject (bool oneObject)
{
    for (auto* box : { &ccXBox, &ccYBox, &ccZBox, &deviceBox })
    {
        box->setEnabled (oneObject);
        // Id 0 clears the selection, so the box doesn't show one object's choice for several.
        if (!oneObject)
            box->setSelectedId (0, juce::dontSendNotification);
    }
}

void MidiOutputSection::placeControls (int& y, int width)
{
    for (auto* box : { &ccXBox, &ccYBox, &ccZBox, &deviceBox })
        layRow (*box, y, width);
}
