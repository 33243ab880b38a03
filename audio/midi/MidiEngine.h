#pragma once

#include "audio/midi/MidiDeviceAccess.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <vector>

class Composition;

// One controller mapping of the current Space: controller messages on the
// channel move the object's parameter.
struct MidiMappingEntry
{
    juce::String objectUuid;
    juce::Identifier parameter;
    // -1 accepts every channel; 0..15 accepts MIDI channel 1..16.
    int channel = -1;
};

// Connects the current Space to MIDI in both directions.
//
// In: controller messages from every input are looked up in a table built
// from the objects' `midiCCMapping` children and written, scaled to the
// parameter, into the objects' trees as undoable edits on the message thread.
// A learn maps the next incoming controller to a chosen object parameter.
//
// Out: a change of an object's `posX`, `posY` or `posZ` in the document is
// sent as a controller on channel 1 to the output its `midiOutDevice` names.
// Positions moved while playing (paths, LFOs, gravity) never reach the
// document and so are not sent.
//
// Threads: everything runs on the message thread except
// handleIncomingMidiMessage, which runs on a MIDI input thread. That thread
// reads the table and the learn target under one lock and posts its results;
// posted work does nothing once the engine is gone.
class MidiEngine final
    : public juce::MidiInputCallback
    , private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // Message thread, after a learn has written its mapping.
        virtual void midiLearnCompleted (const juce::String& objectUuid, const juce::Identifier& parameter, int cc) = 0;
    };

    // Without a device access the machine's own MIDI devices are used.
    explicit MidiEngine (Composition& composition, std::unique_ptr<MidiDeviceAccess> devices = nullptr);
    ~MidiEngine() override;

    void openAllInputs();
    void closeAllInputs();
    int getNumOpenInputs() const { return (int) openInputs.size(); }

    // The Space whose objects are mapped and sent; an invalid tree for none.
    void setCurrentSpace (const juce::ValueTree& space);

    juce::StringArray getOutputDeviceNames();

    void startLearn (const juce::String& objectUuid, const juce::Identifier& parameter);
    void cancelLearn();
    bool isLearning() const;

    // The controller of the object's first mapping of that parameter; -1 for none.
    int getMappedCC (const juce::String& objectUuid, const juce::Identifier& parameter) const;
    // Both edit through the composition's undo manager: as an undo step of
    // that name, or, without a name, joining its current transaction.
    void removeMapping (const juce::String& objectUuid, const juce::Identifier& parameter,
                        const juce::String& undoStepName = {});
    // False when the object is not in the current Space.
    bool setMapping (const juce::String& objectUuid, const juce::Identifier& parameter, int cc, int channel,
                     const juce::String& undoStepName = {});

    // The undo step a learned mapping is written as.
    static const juce::String learnStepName;

    // The value a controller value (0..127) writes into the parameter.
    static double scaleControllerValue (const juce::Identifier& parameter, int controllerValue);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // MIDI input thread.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    using MappingTable = std::map<int, std::vector<MidiMappingEntry>>;
    struct Guard;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    void rebuildMappingTable();
    void takeObjectsTree();
    juce::ValueTree findObjectTree (const juce::String& objectUuid) const;
    juce::ValueTree findLastMapping (const juce::ValueTree& object, const juce::Identifier& parameter) const;

    void applyLearn (const juce::String& objectUuid, const juce::Identifier& parameter, int cc, juce::uint32 serial);
    void applyControllerValues (const std::vector<MidiMappingEntry>& entries, int controllerValue);
    void sendPositionController (const juce::ValueTree& object, const juce::Identifier& position);
    MidiOutputSink* getOrOpenOutput (const juce::String& deviceName);

    Composition& composition;
    std::unique_ptr<MidiDeviceAccess> devices;
    juce::ValueTree spaceTree;
    juce::ValueTree objectsTree;
    std::vector<std::unique_ptr<MidiInputPort>> openInputs;
    std::map<juce::String, std::unique_ptr<MidiOutputSink>> outputCache;

    // Guards the table pointer and the learn target together.
    juce::CriticalSection tableLock;
    std::shared_ptr<const MappingTable> mappingTable;
    bool learnActive = false;
    // Counts every start and cancel of a learn: a learned controller posted
    // before a later cancel or restart is dropped when it arrives.
    juce::uint32 learnSerial = 0;
    juce::String learnObject;
    juce::Identifier learnParameter;

    juce::ListenerList<Listener> listeners;
    // Shared with posted messages: cleared when the engine goes.
    std::shared_ptr<Guard> guard;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiEngine)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiEngine)
};
