/*
 * Wraps one object node of the value tree and keeps a plain copy of the values the audio thread
 * needs. The tree is the source: setters, undo and outside edits alike reach the tree listener,
 * which refreshes the affected half of `current`, publishes the whole of it and then tells the
 * listeners. The audio side picks up the latest published state through readAudioState and does
 * not touch the tree. Axis bindings, LFOs and path points are child nodes, and of these the
 * bindings feed the published state. A new published field needs both a line in a refresh method
 * and its key in the matching key test, or edits to it would not be passed on.
 */
#include "model/SpaceObject.h"

#include "model/BuiltInEffectTable.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
// The test is made on the type the field holds. A stored 1e300 is finite as a double but becomes
// infinite once narrowed to float, so the float overload rejects it where a check before the cast
// would let it through.
float finiteOr (float value, float previous) noexcept { return std::isfinite (value) ? value : previous; }

double finiteOr (double value, double previous) noexcept { return std::isfinite (value) ? value : previous; }

// A stored gravity-receive mode: a bool counts as 0 or 1, anything else is
// converted to an int.
int gravityModeOf (const juce::var& value)
{
    // Numbers and text go through the var conversion below, so a mode held as the text "-1" also
    // gives -1.
    if (value.isBool())
        return (bool) value ? 1 : 0;

    return (int) value;
}

// A stored number, or the table's value for an object that does not store it.
template <typename RowName>
double storedOrShown (const juce::ValueTree& tree, RowName value)
{
    // The table's value is used when the property is absent. A stored value wins even if it is 0,
    // so clearing a property and writing 0 to it can give different results.
    const auto& row = SoundParameters::row (value);
    return (double) tree.getProperty (row.key, row.shownWhenAbsent);
}

// These keys must match the fields filled by refreshBlockValues. A field whose key is left out
// here would keep its old value until some other block value changes.
bool isBlockValueKey (const juce::Identifier& key)
{
    return key == TreeKeys::gain || key == TreeKeys::muted || key == TreeKeys::soloed || key == TreeKeys::playbackRate
           || key == TreeKeys::linkedPathUUID || key == TreeKeys::pathSpeed || key == TreeKeys::pathDirection
           || key == TreeKeys::pathLooping || key == TreeKeys::pathFollowing;
}

// The counterpart for refreshCache. The three position keys are missing on purpose of this test:
// valueTreePropertyChanged checks them itself, because they also decide which listener call is
// made.
bool isSnapshotKey (const juce::Identifier& key)
{
    return key == TreeKeys::gravity || isGravityReceiveKey (key) || key == TreeKeys::ambiAzimuth || key == TreeKeys::ambiElevation
           || key == TreeKeys::ambiDistance || key == TreeKeys::spatialPan || key == TreeKeys::spatialFilter
           || key == TreeKeys::spatialVolume;
}
} // namespace

//==============================================================================
bool isGravityReceiveKey (const juce::Identifier& key)
{
    // Every key whose text begins so holds a gravity-receive mode.
    static const juce::String prefix{ "gravRecv" };
    // Matching by prefix means a further receive key is recognised without being listed here,
    // provided its text starts the same way.
    return key.toString().startsWith (prefix);
}

// Maps a parameter key to the key under which its gravity-receive mode is stored. It tries the
// position, then the stored-value table, then the built-in effects, and returns a null Identifier
// when none of them knows the parameter. Callers must test isNull before writing with the result.
// The static `none` keeps the returned reference valid after the call.
const juce::Identifier& gravityReceiveKeyFor (const juce::Identifier& parameterKey)
{
    static const juce::Identifier none;

    // The position has no row in the stored-value table.
    if (parameterKey == TreeKeys::posX)
        return TreeKeys::gravRecvPosX;
    if (parameterKey == TreeKeys::posY)
        return TreeKeys::gravRecvPosY;
    if (parameterKey == TreeKeys::posZ)
        return TreeKeys::gravRecvPosZ;

    // A row found here settles the answer: if it has no receive key the result is null, and the
    // effect table is not searched.
    if (const auto* row = SoundParameters::find (parameterKey))
        return row->gravityReceiveKey != nullptr ? *row->gravityReceiveKey : none;

    // Unlike the rows above, effect parameters are expected to have a receive key, as the pointer
    // is followed without a test.
    for (int i = 0; i < BuiltInEffectTable::numRows(); ++i)
        if (const auto* parameter = BuiltInEffectTable::row (i).find (parameterKey))
            return *parameter->receiveKey;

    return none;
}

const juce::Identifier& SpaceObject::parameterKey (SnapshotParameter parameter)
{
    static const juce::Identifier none;

    const auto index = (int) parameter;
    // An index below 0 or at numParameters and beyond gives the null Identifier, so the definition
    // table is not read out of range.
    return juce::isPositiveAndBelow (index, ObjectSnapshot::numParameters) ? SoundParameters::definition (parameter).key : none;
}

// Fixes which bit of the two gravity masks belongs to which parameter: bits 0, 1 and 2 are the x,
// y and z position, and snapshot parameter i has bit 3 + i. The parameter with enum value 2
// therefore uses bit 5. Code that reads the masks has to follow the same order, so reordering this
// list or the enum changes what a bit means.
const juce::Array<juce::Identifier>& SpaceObject::gravityReceiveKeysInBitOrder()
{
    // Built once, on first use, and shared by the objects afterwards.
    static const juce::Array<juce::Identifier> keys = []
    {
        juce::Array<juce::Identifier> result{ TreeKeys::posX, TreeKeys::posY, TreeKeys::posZ };

        for (int i = 0; i < ObjectSnapshot::numParameters; ++i)
            result.add (parameterKey ((SnapshotParameter) i));

        // The parameter keys gathered above are swapped for their receive keys in place. A
        // parameter without one leaves a null Identifier in its slot, which keeps the bits after
        // it from shifting down.
        for (auto& key : result)
            key = gravityReceiveKeyFor (key);

        return result;
    }();

    return keys;
}

//==============================================================================
SpaceObject::SpaceObject (const juce::ValueTree& objectNode)
    : tree (objectNode)
{
    // The listener is registered on the member handle, since JUCE keeps listeners per handle. Both
    // halves of `current` are then filled before the one publish, so the first state handed over
    // is complete.
    tree.addListener (this);
    refreshCache();
    refreshBlockValues();
    publish();
}

SpaceObject::~SpaceObject()
{
    tree.removeListener (this);
    listeners.clear();
}

// The reading end of the exchange. Snapshot and block values are copied from a single read, so the
// caller gets two halves that were published together.
void SpaceObject::readAudioState (ObjectSnapshot& snapshotOut, ObjectBlockValues& blockValuesOut) noexcept
{
    const auto& latest = audioState.read();
    snapshotOut = latest.snapshot;
    blockValuesOut = latest.blockValues;
}

// Hands over the whole of `current`, not just the half that changed. The half that was not
// refreshed goes out again with its last values, which is why a caller may refresh one side alone.
void SpaceObject::publish() noexcept { audioState.publish (current); }

//==============================================================================
void SpaceObject::refreshCache()
{
    // A value that is not finite never reaches the audio thread: the field
    // keeps what it held before.
    auto& s = current.snapshot;
    // A missing position property converts to 0, which is finite, so the field becomes 0 and does
    // not keep its former value.
    s.posZ = finiteOr ((float) tree[TreeKeys::posZ], s.posZ);
    s.posY = finiteOr ((float) tree[TreeKeys::posY], s.posY);
    s.posX = finiteOr ((float) tree[TreeKeys::posX], s.posX);

    // These go through the getters and not straight to the tree, so an object that stores no value
    // gets the table's value and not 0.
    s.spatial.pan = finiteOr (getSpatialPan(), s.spatial.pan);
    s.spatial.filter = finiteOr (getSpatialFilter(), s.spatial.filter);
    s.spatial.volume = finiteOr (getSpatialVolume(), s.spatial.volume);
    // Axis bindings are whole numbers taken from child nodes, so they need no finite check; a
    // parameter without a binding gets Axis::None.
    s.spatial.panAxis = getAxisBinding (TreeKeys::spatialPan);
    s.spatial.filterAxis = getAxisBinding (TreeKeys::spatialFilter);
    s.spatial.volumeAxis = getAxisBinding (TreeKeys::spatialVolume);

    s.ambisonic.azimuth = finiteOr (getAmbiAzimuth(), s.ambisonic.azimuth);
    s.ambisonic.elevation = finiteOr (getAmbiElevation(), s.ambisonic.elevation);
    s.ambisonic.distance = finiteOr (getAmbiDistance(), s.ambisonic.distance);
    s.ambisonic.azimuthAxis = getAxisBinding (TreeKeys::ambiAzimuth);
    s.ambisonic.elevationAxis = getAxisBinding (TreeKeys::ambiElevation);
    s.ambisonic.distanceAxis = getAxisBinding (TreeKeys::ambiDistance);

    // Indexed by the enum value, the same numbering that gives parameter i its place in the
    // gravity masks.
    for (int i = 0; i < ObjectSnapshot::numParameters; ++i)
        s.parameterAxes[i] = getAxisBinding (parameterKey ((SnapshotParameter) i));

    s.gravity = finiteOr (getGravity(), s.gravity);

    // The masks are rebuilt from zero, so a mode that was removed or set to 0 loses its bit
    // without extra work.
    uint32_t receive = 0, invert = 0;
    const auto& receiveKeys = gravityReceiveKeysInBitOrder();

    for (int bit = 0; bit < receiveKeys.size(); ++bit)
    {
        // Looking up a pointer tells an absent property from a stored 0. Slots with a null key
        // find nothing and leave their bit clear.
        const auto* value = tree.getPropertyPointer (receiveKeys.getReference (bit));

        if (value == nullptr)
            continue;

        const auto mode = gravityModeOf (*value);

        // A mode other than 0 sets the receive bit, and a negative one sets the invert bit as
        // well. Mode -1 at bit 4 adds 16 to both masks, while mode 1 adds 16 to `receive` alone.
        // An invert bit is thus not set without its receive bit. The shift on a 32-bit value needs
        // the key list to stay within 32 entries.
        if (mode != 0)
            receive |= 1u << bit;

        if (mode < 0)
            invert |= 1u << bit;
    }

    s.gravityReceiveMask = receive;
    s.gravityInvertMask = invert;
}

// Fills the other half of `current`. Numbers that are not finite leave the field as it was, as in
// refreshCache; the flags and the direction cannot hold such a value and are copied directly. Gain
// and playback rate have no fallback here, so a missing property gives 0.
void SpaceObject::refreshBlockValues()
{
    auto& b = current.blockValues;
    b.gain = finiteOr (getGain(), b.gain);
    b.muted = isMuted();
    b.soloed = isSoloed();
    b.playbackRate = finiteOr (getPlaybackRate(), b.playbackRate);
    // The raw pointer belongs to a temporary string that lives until the end of this statement, so
    // it must not be kept beyond it.
    b.linkedPathUuid = UuidText::fromUtf8 (getLinkedPathUuid().toRawUTF8());
    b.pathSpeed = finiteOr (getPathSpeed(), b.pathSpeed);
    b.pathDirection = getPathDirection();
    b.pathLooping = isPathLooping();
    b.pathFollowing = isPathFollowing();
}

//==============================================================================
bool SpaceObject::isOwnAxisBinding (const juce::ValueTree& parent, const juce::ValueTree& child) const
{
    // The parent is passed in separately because a removed child no longer has one. Comparing it
    // with `tree` rules out bindings that sit deeper in the subtree.
    return parent == tree && child.hasType (TreeKeys::axisBinding);
}

// Runs for this node and for its descendants. A change on the node itself refreshes what depends
// on the key, publishes, and then calls listeners, so the new state is already handed over when
// they run. Keys outside both groups, such as the name, skip the publish but still reach
// objectChanged. Of the descendants, only the object's own axis bindings matter here; edits inside
// an LFO or a path point end without any call.
void SpaceObject::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (changedTree == tree)
    {
        const bool moved = property == TreeKeys::posX || property == TreeKeys::posY || property == TreeKeys::posZ;
        const bool snapshotSource = moved || isSnapshotKey (property);
        const bool blockValue = isBlockValueKey (property);

        if (snapshotSource)
            refreshCache();

        if (blockValue)
            refreshBlockValues();

        // One publish covers both refreshes, so a key that belonged to both groups would still
        // hand over a single state.
        if (snapshotSource || blockValue)
            publish();

        // A position change is reported as objectMoved in place of objectChanged, so a listener
        // interested in any change has to implement both.
        if (moved)
            listeners.call ([this] (Listener& l) { l.objectMoved (*this); });
        else
            listeners.call ([this] (Listener& l) { l.objectChanged (*this); });

        return;
    }

    // A binding edited in place arrives with the binding node as `changedTree`, so its parent is
    // what has to be this object.
    if (isOwnAxisBinding (changedTree.getParent(), changedTree))
        axisBindingsChanged();
}

void SpaceObject::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isOwnAxisBinding (parent, child))
        axisBindingsChanged();
}

// The child has already left the tree when this runs, so the refresh sees the remaining bindings:
// another one for the same parameter takes over, otherwise the axis becomes Axis::None.
void SpaceObject::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isOwnAxisBinding (parent, child))
        axisBindingsChanged();
}

void SpaceObject::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // Where a parameter has two bindings the first counts, so reordering the
    // children can change an axis. Nobody is told: nothing else changed.
    if (parent == tree)
    {
        refreshCache();
        publish();
    }
}

// Shared by adding, removing and editing a binding. Bindings feed the snapshot alone, so the block
// values are not read again.
void SpaceObject::axisBindingsChanged()
{
    refreshCache();
    publish();
    listeners.call ([this] (Listener& l) { l.objectChanged (*this); });
}

//==============================================================================
juce::String SpaceObject::getUuid() const { return tree[TreeKeys::uuid].toString(); }
juce::String SpaceObject::getName() const { return tree[TreeKeys::name].toString(); }
void SpaceObject::setName (const juce::String& v, juce::UndoManager* um) { tree.setProperty (TreeKeys::name, v, um); }
int SpaceObject::getType() const { return (int) tree[TreeKeys::type]; }
void SpaceObject::setType (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::type, v, um); }

float SpaceObject::getPosX() const { return (float) tree[TreeKeys::posX]; }
float SpaceObject::getPosY() const { return (float) tree[TreeKeys::posY]; }
float SpaceObject::getPosZ() const { return (float) tree[TreeKeys::posZ]; }

// The three coordinates are separate tree writes, so a move along all axes publishes up to three
// times and sends up to three objectMoved calls. After the first of them, listeners and the audio
// side can see the new x together with the old y and z. JUCE sends no callback for a coordinate
// that already holds the same double.
void SpaceObject::setPosition (float x, float y, float z, juce::UndoManager* um)
{
    // Each write refreshes the snapshot through the tree listener.
    tree.setProperty (TreeKeys::posX, (double) x, um);
    tree.setProperty (TreeKeys::posY, (double) y, um);
    tree.setProperty (TreeKeys::posZ, (double) z, um);
}

float SpaceObject::getGain() const { return (float) tree[TreeKeys::gain]; }
// Floats are widened to double, the floating-point type a var holds. The getter narrows back to
// float, and a finite value survives that round trip exactly.
void SpaceObject::setGain (float v, juce::UndoManager* um) { tree.setProperty (TreeKeys::gain, (double) v, um); }
bool SpaceObject::isMuted() const { return (bool) tree[TreeKeys::muted]; }
void SpaceObject::setMuted (bool v, juce::UndoManager* um) { tree.setProperty (TreeKeys::muted, v, um); }
bool SpaceObject::isSoloed() const { return (bool) tree[TreeKeys::soloed]; }
void SpaceObject::setSoloed (bool v, juce::UndoManager* um) { tree.setProperty (TreeKeys::soloed, v, um); }

juce::String SpaceObject::getAudioFile() const { return tree[TreeKeys::audioFile].toString(); }
void SpaceObject::setAudioFile (const juce::String& v, juce::UndoManager* um) { tree.setProperty (TreeKeys::audioFile, v, um); }
double SpaceObject::getLoopStart() const { return (double) tree[TreeKeys::loopStart]; }
double SpaceObject::getLoopEnd() const { return (double) tree[TreeKeys::loopEnd]; }

// Start and end are stored as given, with no check of their order, and listeners can be called
// between the two writes. Neither key belongs to the published state, so a loop change reaches
// listeners but causes no publish.
void SpaceObject::setLoop (double start, double end, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::loopStart, start, um);
    tree.setProperty (TreeKeys::loopEnd, end, um);
}

double SpaceObject::getPlaybackRate() const { return (double) tree[TreeKeys::playbackRate]; }
void SpaceObject::setPlaybackRate (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::playbackRate, v, um); }
bool SpaceObject::isLooping() const { return (bool) tree[TreeKeys::looping]; }
void SpaceObject::setLooping (bool v, juce::UndoManager* um) { tree.setProperty (TreeKeys::looping, v, um); }
juce::String SpaceObject::getColour() const { return tree[TreeKeys::colour].toString(); }
void SpaceObject::setColour (const juce::String& v, juce::UndoManager* um) { tree.setProperty (TreeKeys::colour, v, um); }

// The sequencer settings from here on are likewise outside the published state: a change calls
// objectChanged and leaves `current` untouched.
int SpaceObject::getNumSteps() const { return (int) tree[TreeKeys::numSteps]; }
void SpaceObject::setNumSteps (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::numSteps, v, um); }
juce::String SpaceObject::getStepPattern() const { return tree[TreeKeys::stepPattern].toString(); }
void SpaceObject::setStepPattern (const juce::String& v, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::stepPattern, v, um);
}
int SpaceObject::getSeqLoopMode() const { return (int) tree[TreeKeys::seqLoopMode]; }
void SpaceObject::setSeqLoopMode (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::seqLoopMode, v, um); }
double SpaceObject::getSeqTempo() const { return (double) tree[TreeKeys::seqTempo]; }
void SpaceObject::setSeqTempo (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::seqTempo, v, um); }
double SpaceObject::getSampleStart() const { return (double) tree[TreeKeys::sampleStart]; }
void SpaceObject::setSampleStart (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::sampleStart, v, um); }
double SpaceObject::getSampleEnd() const { return (double) tree[TreeKeys::sampleEnd]; }
void SpaceObject::setSampleEnd (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::sampleEnd, v, um); }
double SpaceObject::getSeqAttack() const { return (double) tree[TreeKeys::seqAttack]; }
void SpaceObject::setSeqAttack (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::seqAttack, v, um); }
double SpaceObject::getSeqDecay() const { return (double) tree[TreeKeys::seqDecay]; }
void SpaceObject::setSeqDecay (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::seqDecay, v, um); }
juce::String SpaceObject::getStepPitches() const { return tree[TreeKeys::stepPitches].toString(); }
void SpaceObject::setStepPitches (const juce::String& v, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::stepPitches, v, um);
}
// A missing property reads as 4, unlike the neighbouring getters, which fall back to 0. A stored 0
// stays 0.
int SpaceObject::getSeqOctaveTranspose() const { return (int) tree.getProperty (TreeKeys::seqOctaveTranspose, 4); }
void SpaceObject::setSeqOctaveTranspose (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::seqOctaveTranspose, v, um); }

// The grain settings follow the same pattern: missing values read as 0, and edits are announced to
// listeners without a publish.
double SpaceObject::getGrainSize() const { return (double) tree[TreeKeys::grainSize]; }
void SpaceObject::setGrainSize (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::grainSize, v, um); }
int SpaceObject::getGrainDensity() const { return (int) tree[TreeKeys::grainDensity]; }
void SpaceObject::setGrainDensity (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::grainDensity, v, um); }
double SpaceObject::getGrainPosition() const { return (double) tree[TreeKeys::grainPosition]; }
void SpaceObject::setGrainPosition (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::grainPosition, v, um); }
double SpaceObject::getGrainSpread() const { return (double) tree[TreeKeys::grainSpread]; }
void SpaceObject::setGrainSpread (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::grainSpread, v, um); }
double SpaceObject::getGrainSpeed() const { return (double) tree[TreeKeys::grainSpeed]; }
void SpaceObject::setGrainSpeed (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::grainSpeed, v, um); }
double SpaceObject::getGrainPitch() const { return (double) tree[TreeKeys::grainPitch]; }
void SpaceObject::setGrainPitch (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::grainPitch, v, um); }
int SpaceObject::getGrainEnvelope() const { return (int) tree[TreeKeys::grainEnvelope]; }
void SpaceObject::setGrainEnvelope (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::grainEnvelope, v, um); }

// From here to the gravity getter a missing property takes its value from the table, so what is
// returned may differ from 0 although nothing is stored. refreshCache uses these same getters,
// which keeps the published value equal to the one shown. The matching setters write keys that
// isSnapshotKey accepts, so a change is published straight away.
float SpaceObject::getAmbiAzimuth() const { return (float) storedOrShown (tree, SnapshotParameter::ambiAzimuth); }
void SpaceObject::setAmbiAzimuth (float v, juce::UndoManager* um) { tree.setProperty (TreeKeys::ambiAzimuth, (double) v, um); }
float SpaceObject::getAmbiElevation() const { return (float) storedOrShown (tree, SnapshotParameter::ambiElevation); }
void SpaceObject::setAmbiElevation (float v, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::ambiElevation, (double) v, um);
}
float SpaceObject::getAmbiDistance() const { return (float) storedOrShown (tree, SnapshotParameter::ambiDistance); }
void SpaceObject::setAmbiDistance (float v, juce::UndoManager* um) { tree.setProperty (TreeKeys::ambiDistance, (double) v, um); }
float SpaceObject::getSpatialPan() const { return (float) storedOrShown (tree, StoredValue::spatialPan); }
void SpaceObject::setSpatialPan (float v, juce::UndoManager* um) { tree.setProperty (TreeKeys::spatialPan, (double) v, um); }
float SpaceObject::getSpatialFilter() const { return (float) storedOrShown (tree, StoredValue::spatialFilter); }
void SpaceObject::setSpatialFilter (float v, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::spatialFilter, (double) v, um);
}
float SpaceObject::getSpatialVolume() const { return (float) storedOrShown (tree, StoredValue::spatialVolume); }
void SpaceObject::setSpatialVolume (float v, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::spatialVolume, (double) v, um);
}
float SpaceObject::getGravity() const { return (float) storedOrShown (tree, StoredValue::gravity); }
void SpaceObject::setGravity (float v, juce::UndoManager* um) { tree.setProperty (TreeKeys::gravity, (double) v, um); }

// The path link and the path settings after it are block values, so changing one goes through
// refreshBlockValues and not refreshCache.
juce::String SpaceObject::getLinkedPathUuid() const { return tree[TreeKeys::linkedPathUUID].toString(); }
void SpaceObject::setLinkedPathUuid (const juce::String& v, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::linkedPathUUID, v, um);
}
double SpaceObject::getPathSpeed() const { return storedOrShown (tree, StoredValue::pathSpeed); }
void SpaceObject::setPathSpeed (double v, juce::UndoManager* um) { tree.setProperty (TreeKeys::pathSpeed, v, um); }
int SpaceObject::getPathDirection() const
{
    // The default is spelled out so that a missing property means Forward whatever number that
    // enum value has.
    return (int) tree.getProperty (TreeKeys::pathDirection, (int) PathDirection::Forward);
}
void SpaceObject::setPathDirection (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::pathDirection, v, um); }
bool SpaceObject::isPathLooping() const { return (bool) tree.getProperty (TreeKeys::pathLooping, false); }
void SpaceObject::setPathLooping (bool v, juce::UndoManager* um) { tree.setProperty (TreeKeys::pathLooping, v, um); }
bool SpaceObject::isPathFollowing() const { return (bool) tree.getProperty (TreeKeys::pathFollowing, false); }
void SpaceObject::setPathFollowing (bool v, juce::UndoManager* um) { tree.setProperty (TreeKeys::pathFollowing, v, um); }

// A missing property gives -1, which keeps it distinct from a stored 0; a plain conversion would
// return 0 for both. The other two axes do the same.
int SpaceObject::getMidiOutCCX() const { return (int) tree.getProperty (TreeKeys::midiOutCCX, -1); }
void SpaceObject::setMidiOutCCX (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::midiOutCCX, v, um); }
int SpaceObject::getMidiOutCCY() const { return (int) tree.getProperty (TreeKeys::midiOutCCY, -1); }
void SpaceObject::setMidiOutCCY (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::midiOutCCY, v, um); }
int SpaceObject::getMidiOutCCZ() const { return (int) tree.getProperty (TreeKeys::midiOutCCZ, -1); }
void SpaceObject::setMidiOutCCZ (int v, juce::UndoManager* um) { tree.setProperty (TreeKeys::midiOutCCZ, v, um); }
juce::String SpaceObject::getMidiOutDevice() const { return tree[TreeKeys::midiOutDevice].toString(); }
void SpaceObject::setMidiOutDevice (const juce::String& v, juce::UndoManager* um)
{
    tree.setProperty (TreeKeys::midiOutDevice, v, um);
}

//==============================================================================
int SpaceObject::getAxisBinding (const juce::Identifier& parameterKey) const
{
    const auto text = parameterKey.toString();

    for (const auto& child : tree)
        if (child.hasType (TreeKeys::axisBinding) && child[TreeKeys::bindParam].toString() == text)
            return (int) child[TreeKeys::bindAxis];

    return (int) Axis::None;
}

// Searches from the end and returns a position among all the node's children, not among the
// bindings, so it can be passed directly to removeChild. It is -1 when nothing matches.
int SpaceObject::findLastAxisBinding (const juce::Identifier& parameterKey) const
{
    const auto text = parameterKey.toString();

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (child.hasType (TreeKeys::axisBinding) && child[TreeKeys::bindParam].toString() == text)
            return i;
    }

    return -1;
}

// Replaces a parameter's single binding by removing it and appending a new node. Both steps reach
// the tree listener, so a change from axis 1 to axis 2 publishes twice, with Axis::None in
// between. When both steps fall in the same undo transaction they are undone together.
void SpaceObject::setAxisBinding (const juce::Identifier& parameterKey, int axis, juce::UndoManager* um)
{
    removeAxisBinding (parameterKey, um);

    juce::ValueTree binding (TreeKeys::axisBinding);
    // The node is not part of the tree yet, so its properties are set without undo; undoing the
    // append takes the finished node away whole.
    binding.setProperty (TreeKeys::bindParam, parameterKey.toString(), nullptr);
    binding.setProperty (TreeKeys::bindAxis, axis, nullptr);
    tree.appendChild (binding, um);
}

// Removes at most one binding per call and does nothing if the parameter has none.
void SpaceObject::removeAxisBinding (const juce::Identifier& parameterKey, juce::UndoManager* um)
{
    const auto index = findLastAxisBinding (parameterKey);

    if (index >= 0)
        tree.removeChild (index, um);
}

// The reverse lookup. The result follows child order and has one entry per matching child, so two
// equal bindings would list the parameter twice.
juce::Array<juce::Identifier> SpaceObject::getParametersBoundToAxis (int axis) const
{
    juce::Array<juce::Identifier> parameters;

    for (const auto& child : tree)
    {
        if (!child.hasType (TreeKeys::axisBinding) || (int) child[TreeKeys::bindAxis] != axis)
            continue;

        const auto text = child[TreeKeys::bindParam].toString();

        // An Identifier must not be built from empty text; JUCE asserts on that.
        if (text.isNotEmpty())
            parameters.add (juce::Identifier (text));
    }

    return parameters;
}

//==============================================================================
bool SpaceObject::hasLfo (const juce::String& target) const { return getLfo (target).isValid(); }

// Returns the first LFO node for the target, or an invalid tree. The result is a handle to the
// live node, so properties set on it change the object itself.
juce::ValueTree SpaceObject::getLfo (const juce::String& target) const
{
    for (const auto& child : tree)
        if (child.hasType (TreeKeys::lfo) && child[TreeKeys::lfoTarget].toString() == target)
            return child;

    return {};
}

// An existing LFO is returned unchanged and adds nothing to the undo history. A new one is
// appended with its defaults already set, and since the returned handle refers to that same node,
// later edits through it land in the object.
juce::ValueTree SpaceObject::getOrCreateLfo (const juce::String& target, juce::UndoManager* um)
{
    if (auto existing = getLfo (target); existing.isValid())
        return existing;

    auto lfo = createDefaultLfo (target);
    tree.appendChild (lfo, um);
    return lfo;
}

void SpaceObject::removeLfo (const juce::String& target, juce::UndoManager* um)
{
    if (auto existing = getLfo (target); existing.isValid())
        tree.removeChild (existing, um);
}

//==============================================================================
int SpaceObject::getNumPathPoints() const { return PathPoints::count (tree); }

juce::ValueTree SpaceObject::getPathPoint (int n) const { return PathPoints::getByChildOrder (tree, n); }

void SpaceObject::appendPathPoint (float x, float y, float z, juce::UndoManager* um)
{
    PathPoints::append (tree, (double) x, (double) y, (double) z, um);
}

// An index without a point gives an invalid tree, and the call then does nothing.
void SpaceObject::removePathPoint (int n, juce::UndoManager* um)
{
    if (auto point = getPathPoint (n); point.isValid())
        tree.removeChild (point, um);
}

// Writes go to the point's own node, so the object's position stays as it is and this class sends
// no objectMoved for them.
void SpaceObject::movePathPoint (int n, float x, float y, float z, juce::UndoManager* um)
{
    if (auto point = getPathPoint (n); point.isValid())
    {
        point.setProperty (TreeKeys::posX, (double) x, um);
        point.setProperty (TreeKeys::posY, (double) y, um);
        point.setProperty (TreeKeys::posZ, (double) z, um);
    }
}

//==============================================================================
bool SpaceObject::isGravityReceiveEnabled (const juce::Identifier& parameterKey) const
{
    const auto& key = gravityReceiveKeyFor (parameterKey);

    if (key.isNull())
        return false;

    const auto* value = tree.getPropertyPointer (key);
    return value != nullptr && gravityModeOf (*value) != 0;
}

// Writes 1 or 0, so enabling also turns a stored -1 into 1. Use setGravityReceiveMode where the
// sign has to be kept. Parameters without a receive key are ignored.
void SpaceObject::setGravityReceiveEnabled (const juce::Identifier& parameterKey, bool enabled, juce::UndoManager* um)
{
    const auto& key = gravityReceiveKeyFor (parameterKey);

    if (!key.isNull())
        tree.setProperty (key, enabled ? 1 : 0, um);
}

// Returns the mode with its sign, which isGravityReceiveEnabled drops. A stored true comes back as
// 1.
int SpaceObject::getGravityReceiveMode (const juce::Identifier& parameterKey) const
{
    const auto& key = gravityReceiveKeyFor (parameterKey);

    if (key.isNull())
        return (int) GravityReceiveMode::Off;

    const auto* value = tree.getPropertyPointer (key);
    return value != nullptr ? gravityModeOf (*value) : (int) GravityReceiveMode::Off;
}

void SpaceObject::setGravityReceiveMode (const juce::Identifier& parameterKey, int mode, juce::UndoManager* um)
{
    const auto& key = gravityReceiveKeyFor (parameterKey);

    // The mode is stored as given, but the masks look just at zero and sign, so -3 and -1 set the
    // same bits. The write publishes through the tree listener because isGravityReceiveKey
    // recognises the key.
    if (!key.isNull())
        tree.setProperty (key, mode, um);
}
