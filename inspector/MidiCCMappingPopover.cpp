/*
 * Sets one parameter's controller number through the MIDI engine, by typing or by learning. Typing
 * and clearing go to the engine at once and then to showMapping(), which keeps the status text,
 * the editor and shownController in step. A learn begins in toggleLearn() and ends with the
 * engine's callback, a second click, clearing or detach(). The engine is held weakly, so these
 * actions fetch it first and do nothing when it is gone.
 */
#include "inspector/MidiCCMappingPopover.h"

#include "app/KivrenLookAndFeel.h"

namespace
{
// stopLearning() puts this text back, so it has to match the label the button is created with in
// the header.
const juce::String learnText{ "Learn" };
const juce::String waitingText{ "Waiting..." };
} // namespace

const juce::String MidiCCMappingPopover::typedStep{ "Map MIDI CC" };
const juce::String MidiCCMappingPopover::clearStep{ "Clear MIDI CC" };

MidiCCMappingPopover::MidiCCMappingPopover (MidiEngine* midiEngine, const juce::String& objectUuid,
                                            const juce::Identifier& parameter, int currentController)
    : engine (midiEngine)
    , uuid (objectUuid)
    , key (parameter)
{
    if (auto* e = engine.get())
    {
        e->removeListener (this);
        e->addListener (this);
    }

    title.setText ("MIDI CC: " + key.toString(), juce::dontSendNotification);
    title.setFont (juce::Font (12.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    // Digits alone keep out a minus sign, but three of them still allow 999, hence the range check
    // in applyTypedNumber().
    numberEditor.setInputRestrictions (3, "0123456789");
    numberEditor.setFont (juce::Font (12.0f));
    numberEditor.setJustification (juce::Justification::centred);

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{ &title, &status, &numberEditor, &learnButton, &clearButton })
        addAndMakeVisible (child);

    numberEditor.onReturnKey = [this] { applyTypedNumber(); };
    numberEditor.onFocusLost = [this] { applyTypedNumber(); };
    // The editor keeps Escape from the call-out box: it closes the box here.
    numberEditor.onEscapeKey = [this]
    {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
    learnButton.onClick = [this] { toggleLearn(); };
    clearButton.onClick = [this] { clearMapping(); };

    showMapping (currentController);
    setSize (width, height);
}

MidiCCMappingPopover::~MidiCCMappingPopover()
{
    // The editor loses the focus as it goes: that must not write anything.
    detach();
}

// Cancels just a learn started here, as the engine may be learning for something else. With the
// engine reference cleared, later calls return early, and the destructor can run this a second
// time.
void MidiCCMappingPopover::detach()
{
    numberEditor.onReturnKey = nullptr;
    numberEditor.onFocusLost = nullptr;
    numberEditor.onEscapeKey = nullptr;
    learnButton.onClick = nullptr;
    clearButton.onClick = nullptr;

    if (auto* e = engine.get())
    {
        if (learning)
            e->cancelLearn();
        e->removeListener (this);
    }
    learning = false;
    engine = nullptr;
}

void MidiCCMappingPopover::showMapping (int controller)
{
    // Any negative number means unmapped and is held as -1, while 0 is a real controller and shows
    // as "CC 0".
    shownController = controller < 0 ? -1 : controller;
    if (shownController < 0)
    {
        status.setText ("Not mapped", juce::dontSendNotification);
        numberEditor.setText ({}, false);
    }
    else
    {
        status.setText ("CC " + juce::String (shownController), juce::dontSendNotification);
        numberEditor.setText (juce::String (shownController), false);
    }
}

void MidiCCMappingPopover::toggleLearn()
{
    auto* e = engine.get();
    if (e == nullptr)
        return;

    if (!learning)
    {
        // Flag and text change before the engine is called: if the learn completed inside
        // startLearn(), the reset done by stopLearning() would then not be overwritten.
        learning = true;
        learnButton.setButtonText (waitingText);
        e->startLearn (uuid, key);
    }
    else
    {
        e->cancelLearn();
        stopLearning();
    }
}

void MidiCCMappingPopover::stopLearning()
{
    learning = false;
    learnButton.setButtonText (learnText);
}

void MidiCCMappingPopover::midiLearnCompleted (const juce::String& objectUuid, const juce::Identifier& parameter, int cc)
{
    // Only the learn this popover waits for: one for another object or
    // parameter leaves it as it is.
    if (objectUuid != uuid || parameter != key)
        return;
    stopLearning();
    showMapping (cc);
}

// Return and the loss of focus both lead here. Typing 74 and pressing Return stores 74 and makes
// it the shown number, so leaving the editor afterwards writes nothing more. A number such as 200
// is not stored.
void MidiCCMappingPopover::applyTypedNumber()
{
    auto* e = engine.get();
    const auto text = numberEditor.getText().trim();
    if (e == nullptr || text.isEmpty())
        return;

    const auto controller = text.getIntValue();
    // Leaving the editor with the number it was given changes nothing: a
    // mapping on one channel stays on that channel.
    if (controller < 0 || controller > highestController || controller == shownController)
        return;

    e->setMapping (uuid, key, controller, -1, typedStep);
    showMapping (controller);
}

void MidiCCMappingPopover::clearMapping()
{
    auto* e = engine.get();
    if (e == nullptr)
        return;

    // A learn still running could map the parameter again right after it was cleared, so it is
    // cancelled first.
    if (learning)
        e->cancelLearn();
    e->removeMapping (uuid, key, clearStep);
    stopLearning();
    showMapping (-1);
}

void MidiCCMappingPopover::paint (juce::Graphics& g) { g.fillAll (juce::Colour (KivrenLookAndFeel::panelBackground)); }

void MidiCCMappingPopover::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    // The two text rows take 20 px, so that in 120 px the buttons keep room for their text.
    title.setBounds (area.removeFromTop (juce::jmin (textRowHeight, area.getHeight())));
    area.removeFromTop (juce::jmin (gap, area.getHeight()));
    status.setBounds (area.removeFromTop (juce::jmin (textRowHeight, area.getHeight())));
    area.removeFromTop (juce::jmin (gap, area.getHeight()));
    numberEditor.setBounds (area.removeFromTop (juce::jmin (rowHeight, area.getHeight())));
    area.removeFromTop (juce::jmin (gap, area.getHeight()));
    // At 120 px the inside is 104 px high and the rows above use 82 with their gaps, so the
    // buttons get 22 px. Across 184 px both buttons are 89 wide with a 6 px gap.
    auto buttons = area.removeFromTop (juce::jmin (rowHeight, area.getHeight()));
    learnButton.setBounds (buttons.removeFromLeft (juce::jmin (buttons.getWidth() / 2 - 3, buttons.getWidth())));
    buttons.removeFromLeft (juce::jmin (gap, buttons.getWidth()));
    clearButton.setBounds (buttons);
}
