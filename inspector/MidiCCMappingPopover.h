#pragma once

#include "audio/midi/MidiEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Shows and changes which MIDI controller drives one parameter of one object,
// in a small panel shown in a call-out box next to the parameter's slider:
// learn the next incoming controller, type a number (any channel), or clear
// the mapping. The mapping lives in the document; the MIDI engine writes it.
// Message thread only.
class MidiCCMappingPopover
    : public juce::Component
    , private MidiEngine::Listener
{
public:
    static constexpr int width = 200;
    static constexpr int height = 120;
    // Names of the undo steps of a typed number and of "Clear".
    static const juce::String typedStep, clearStep;

    MidiCCMappingPopover (MidiEngine* midiEngine, const juce::String& objectUuid, const juce::Identifier& parameter,
                          int currentController);
    ~MidiCCMappingPopover() override;

    void showMapping (int controller);
    void toggleLearn();
    void clearMapping();
    // The number in the editor, when it is a controller other than the one shown.
    void applyTypedNumber();
    // Cancels a learn it started and lets go of the MIDI engine: nothing it
    // does afterwards reaches the engine or the document.
    void detach();

    bool isLearning() const { return learning; }
    juce::Label& getTitle() { return title; }
    juce::Label& getStatus() { return status; }
    juce::TextEditor& getNumberEditor() { return numberEditor; }
    juce::TextButton& getLearnButton() { return learnButton; }
    juce::TextButton& getClearButton() { return clearButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void midiLearnCompleted (const juce::String& objectUuid, const juce::Identifier& parameter, int cc) override;
    void stopLearning();

    juce::WeakReference<MidiEngine> engine;
    juce::String uuid;
    juce::Identifier key;
    int shownController = -1;
    bool learning = false;

    juce::Label title, status;
    juce::TextEditor numberEditor;
    juce::TextButton learnButton{ "Learn" }, clearButton{ "Clear" };

    static constexpr int margin = 8;
    static constexpr int textRowHeight = 20;
    static constexpr int rowHeight = 24;
    static constexpr int gap = 6;
    static constexpr int highestController = 127;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCCMappingPopover)
};
