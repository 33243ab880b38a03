#pragma once

#include "model/LatestValue.h"
#include "model/ObjectSnapshot.h"
#include "model/OrderedListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

// The gravity-receive key of a parameter (for example `gravRecvGain` for
// `gain`, `gravRecvMix` for an effect's `mix`), or an empty Identifier for a
// parameter that cannot receive gravity (such as `pathSpeed` or a plug-in
// parameter). Besides the position, the keys are a column of the stored-value
// table and of the built-in effect rows.
const juce::Identifier& gravityReceiveKeyFor (const juce::Identifier& parameterKey);

// True for a key that holds a gravity-receive mode (`gravRecvGain`, an effect's
// `gravRecvMix`, a plug-in parameter's `gravRecvMode`, ...).
bool isGravityReceiveKey (const juce::Identifier& key);

// Typed access to one `spaceObject` node, operations on its axis bindings,
// LFOs and path points, and the plain values the audio thread renders from.
//
// Threads: everything here runs on the message thread, except readAudioState,
// which one audio thread calls once per block. The message thread keeps two
// plain records up to date from the tree (the ObjectSnapshot and the
// ObjectBlockValues) and publishes both together after every change that
// affects them; readAudioState copies the latest pair, whole and consistent,
// without locking, waiting or allocating, and never looks at the tree.
class SpaceObject : private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // Any property of the object, a gravity mode or an axis binding changed.
        virtual void objectChanged (SpaceObject&) {}
        // `posX`, `posY` or `posZ` changed.
        virtual void objectMoved (SpaceObject&) {}
    };

    explicit SpaceObject (const juce::ValueTree& objectNode);
    ~SpaceObject() override;

    const juce::ValueTree& getTree() const { return tree; }

    //==============================================================================
    // Audio thread: called by one thread at a time, once per block. Copies the
    // latest published values into memory the caller owns. Wait-free, no
    // allocation, no locks.
    void readAudioState (ObjectSnapshot& snapshot, ObjectBlockValues& blockValues) noexcept;
    // Audio thread: whether values newer than those read last wait (while
    // none do, the copies read last are still the latest).
    bool hasNewerAudioState() const noexcept { return audioState.hasNewer(); }

    // Message thread: the values as last refreshed from the tree.
    const ObjectSnapshot& getSnapshot() const noexcept { return current.snapshot; }
    const ObjectBlockValues& getBlockValues() const noexcept { return current.blockValues; }

    //==============================================================================
    // Accessors. Getters read the tree at the time of the call; setters write
    // through the given undo manager (nullptr for none).
    juce::String getUuid() const;
    juce::String getName() const;
    void setName (const juce::String& name, juce::UndoManager* undoManager);
    int getType() const;
    void setType (int type, juce::UndoManager* undoManager);

    float getPosX() const;
    float getPosY() const;
    float getPosZ() const;
    void setPosition (float x, float y, float z, juce::UndoManager* undoManager);

    float getGain() const;
    void setGain (float gain, juce::UndoManager* undoManager);
    bool isMuted() const;
    void setMuted (bool muted, juce::UndoManager* undoManager);
    bool isSoloed() const;
    void setSoloed (bool soloed, juce::UndoManager* undoManager);

    juce::String getAudioFile() const;
    void setAudioFile (const juce::String& path, juce::UndoManager* undoManager);
    double getLoopStart() const;
    double getLoopEnd() const;
    void setLoop (double start, double end, juce::UndoManager* undoManager);
    double getPlaybackRate() const;
    void setPlaybackRate (double rate, juce::UndoManager* undoManager);
    bool isLooping() const;
    void setLooping (bool looping, juce::UndoManager* undoManager);
    juce::String getColour() const;
    void setColour (const juce::String& colour, juce::UndoManager* undoManager);

    int getNumSteps() const;
    void setNumSteps (int numSteps, juce::UndoManager* undoManager);
    juce::String getStepPattern() const;
    void setStepPattern (const juce::String& pattern, juce::UndoManager* undoManager);
    int getSeqLoopMode() const;
    void setSeqLoopMode (int mode, juce::UndoManager* undoManager);
    double getSeqTempo() const;
    void setSeqTempo (double tempo, juce::UndoManager* undoManager);
    double getSampleStart() const;
    void setSampleStart (double start, juce::UndoManager* undoManager);
    double getSampleEnd() const;
    void setSampleEnd (double end, juce::UndoManager* undoManager);
    double getSeqAttack() const;
    void setSeqAttack (double seconds, juce::UndoManager* undoManager);
    double getSeqDecay() const;
    void setSeqDecay (double seconds, juce::UndoManager* undoManager);
    juce::String getStepPitches() const;
    void setStepPitches (const juce::String& pitches, juce::UndoManager* undoManager);
    int getSeqOctaveTranspose() const; // 4 when absent
    void setSeqOctaveTranspose (int octave, juce::UndoManager* undoManager);

    double getGrainSize() const;
    void setGrainSize (double milliseconds, juce::UndoManager* undoManager);
    int getGrainDensity() const;
    void setGrainDensity (int density, juce::UndoManager* undoManager);
    double getGrainPosition() const;
    void setGrainPosition (double position, juce::UndoManager* undoManager);
    double getGrainSpread() const;
    void setGrainSpread (double spread, juce::UndoManager* undoManager);
    double getGrainSpeed() const;
    void setGrainSpeed (double speed, juce::UndoManager* undoManager);
    double getGrainPitch() const;
    void setGrainPitch (double pitch, juce::UndoManager* undoManager);
    int getGrainEnvelope() const;
    void setGrainEnvelope (int envelope, juce::UndoManager* undoManager);

    float getAmbiAzimuth() const; // the parameter table's value when absent
    void setAmbiAzimuth (float value, juce::UndoManager* undoManager);
    float getAmbiElevation() const; // the parameter table's value when absent
    void setAmbiElevation (float value, juce::UndoManager* undoManager);
    float getAmbiDistance() const; // the parameter table's value when absent
    void setAmbiDistance (float value, juce::UndoManager* undoManager);
    float getSpatialPan() const; // the parameter table's value when absent
    void setSpatialPan (float value, juce::UndoManager* undoManager);
    float getSpatialFilter() const; // the parameter table's value when absent
    void setSpatialFilter (float value, juce::UndoManager* undoManager);
    float getSpatialVolume() const; // the parameter table's value when absent
    void setSpatialVolume (float value, juce::UndoManager* undoManager);
    float getGravity() const; // the parameter table's value when absent
    void setGravity (float value, juce::UndoManager* undoManager);

    juce::String getLinkedPathUuid() const;
    void setLinkedPathUuid (const juce::String& uuid, juce::UndoManager* undoManager);
    double getPathSpeed() const; // the parameter table's value when absent
    void setPathSpeed (double speed, juce::UndoManager* undoManager);
    int getPathDirection() const;
    void setPathDirection (int direction, juce::UndoManager* undoManager);
    bool isPathLooping() const;
    void setPathLooping (bool looping, juce::UndoManager* undoManager);
    bool isPathFollowing() const;
    void setPathFollowing (bool following, juce::UndoManager* undoManager);

    int getMidiOutCCX() const; // -1 when absent
    void setMidiOutCCX (int controller, juce::UndoManager* undoManager);
    int getMidiOutCCY() const; // -1 when absent
    void setMidiOutCCY (int controller, juce::UndoManager* undoManager);
    int getMidiOutCCZ() const; // -1 when absent
    void setMidiOutCCZ (int controller, juce::UndoManager* undoManager);
    juce::String getMidiOutDevice() const;
    void setMidiOutDevice (const juce::String& deviceName, juce::UndoManager* undoManager);

    //==============================================================================
    // Axis bindings, compared by the text of `bindParam`. A parameter should
    // have at most one binding; where a document holds several, the first in
    // child order counts and the last is the one replaced or removed.

    // The axis (0 X, 1 Y, 2 Z) of the first binding of the parameter, or -1.
    int getAxisBinding (const juce::Identifier& parameterKey) const;
    void setAxisBinding (const juce::Identifier& parameterKey, int axis, juce::UndoManager* undoManager);
    void removeAxisBinding (const juce::Identifier& parameterKey, juce::UndoManager* undoManager);
    // The parameters bound to the axis, in child order.
    juce::Array<juce::Identifier> getParametersBoundToAxis (int axis) const;

    //==============================================================================
    // LFOs, compared by the text of `lfoTarget` (an object parameter key, or an
    // effect slot's uuid, a colon and the parameter id).
    bool hasLfo (const juce::String& target) const;
    // The first LFO with that target, or an invalid tree.
    juce::ValueTree getLfo (const juce::String& target) const;
    // The existing LFO, or a new one with default settings appended through
    // the undo manager.
    juce::ValueTree getOrCreateLfo (const juce::String& target, juce::UndoManager* undoManager);
    void removeLfo (const juce::String& target, juce::UndoManager* undoManager);

    //==============================================================================
    // Path points, counted in child order (see PathPoints for their travel order).
    int getNumPathPoints() const;
    juce::ValueTree getPathPoint (int n) const;
    // Appends a point numbered one above the highest existing index.
    void appendPathPoint (float x, float y, float z, juce::UndoManager* undoManager);
    void removePathPoint (int n, juce::UndoManager* undoManager);
    void movePathPoint (int n, float x, float y, float z, juce::UndoManager* undoManager);

    //==============================================================================
    // Gravity receive per parameter. Each does nothing, or answers false or 0,
    // for a parameter without a gravity-receive key.
    bool isGravityReceiveEnabled (const juce::Identifier& parameterKey) const;
    void setGravityReceiveEnabled (const juce::Identifier& parameterKey, bool enabled, juce::UndoManager* undoManager);
    // A GravityReceiveMode value; 0 (Off) when absent.
    int getGravityReceiveMode (const juce::Identifier& parameterKey) const;
    void setGravityReceiveMode (const juce::Identifier& parameterKey, int mode, juce::UndoManager* undoManager);

    //==============================================================================
    // The keys of the 18 snapshot parameters, in the order of
    // ObjectSnapshot::parameterAxes.
    static const juce::Identifier& parameterKey (SnapshotParameter parameter);
    // The 21 gravity-receive keys of an object in mask bit order.
    static const juce::Array<juce::Identifier>& gravityReceiveKeysInBitOrder();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    struct AudioState
    {
        ObjectSnapshot snapshot;
        ObjectBlockValues blockValues;
    };

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void refreshCache();
    void refreshBlockValues();
    void publish() noexcept;
    // An axis binding of this object was added, removed or edited.
    void axisBindingsChanged();
    bool isOwnAxisBinding (const juce::ValueTree& parent, const juce::ValueTree& child) const;
    int findLastAxisBinding (const juce::Identifier& parameterKey) const;

    juce::ValueTree tree;
    AudioState current;
    LatestValue<AudioState> audioState;
    OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceObject)
};
