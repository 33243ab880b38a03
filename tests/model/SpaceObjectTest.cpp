/*
 * Drives a SpaceObject from both ends: edits go in through its value tree node or its setters, and
 * the results are checked in the listener notices, in the stored properties and in the two structs
 * that readAudioState fills. A juce::ValueTree is a handle to shared data, so a test can keep its
 * own node, change it after the object was built and expect the object to react. The table-driven
 * snapshot tests build a fresh node, object and log for each case and attach the log before the
 * edit, so that neither values nor notices carry over.
 */
#include "model/SpaceObject.h"
#include "model/DefaultNodes.h"
#include "model/TreeKeys.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using NoticeLog = std::vector<std::string>;

// Stores notices as words in the order they arrive, so one comparison with a NoticeLog checks
// kind, number and order together. The object is given a plain pointer to it, so the log has to
// stay alive while the node is being edited.
struct ObjectLog : SpaceObject::Listener
{
    void objectChanged (SpaceObject&) override { calls.push_back ("changed"); }
    void objectMoved (SpaceObject&) override { calls.push_back ("moved"); }
    NoticeLog calls;
};

// What the audio thread would get at the start of its next block.
struct AudioView
{
    ObjectSnapshot snapshot;
    ObjectBlockValues values;
};

// Fills both structs with a single call, into a new AudioView each time, so a result can be kept
// and compared after later edits.
AudioView readAudio (SpaceObject& object)
{
    AudioView view;
    object.readAudioState (view.snapshot, view.values);
    return view;
}

// The enum value is the index into the array; the entry is the bound axis, or -1 when the
// parameter has none.
int parameterAxis (const ObjectSnapshot& s, SnapshotParameter p) { return s.parameterAxes[(int) p]; }

// The node is complete before the caller attaches it, so adding it is one change to the tree. The
// axis goes in as an int, the kind that a stored binding must have.
juce::ValueTree binding (const char* parameter, int axis)
{
    juce::ValueTree node (TreeKeys::axisBinding);
    node.setProperty (TreeKeys::bindParam, parameter, nullptr);
    node.setProperty (TreeKeys::bindAxis, axis, nullptr);
    return node;
}

// Gain comes after the three positions, for which the gravity cases use bit 0 (posX) and bit 2
// (posZ). Its mask value is therefore 8.
constexpr uint32_t gainBit = 1u << 3;
} // namespace

//==============================================================================
TEST (SpaceObjectSnapshot, DefaultSoundObjectFollowsTheAxesWithItsSpatialAndBinauralValues)
{
    SpaceObject object (createDefaultSpaceObject ("Wave Looper", 0));
    const auto s = readAudio (object).snapshot;

    EXPECT_EQ (s.posX, 0.5f);
    EXPECT_EQ (s.posY, 0.5f);
    EXPECT_EQ (s.posZ, 0.5f);
    EXPECT_EQ (s.spatial.panAxis, 0);
    EXPECT_EQ (s.spatial.filterAxis, 1);
    EXPECT_EQ (s.spatial.volumeAxis, 2);
    EXPECT_EQ (s.spatial.pan, 0.5f);
    EXPECT_EQ (s.spatial.filter, 1.0f);
    EXPECT_EQ (s.spatial.volume, 1.0f);
    EXPECT_EQ (s.ambisonic.azimuthAxis, 0);
    EXPECT_EQ (s.ambisonic.elevationAxis, 1);
    EXPECT_EQ (s.ambisonic.distanceAxis, 2);
    EXPECT_EQ (s.ambisonic.azimuth, 0.5f);

    // The binaural parameters share the ambisonic bindings; the others are free.
    for (int i = 0; i < ObjectSnapshot::numParameters; ++i)
    {
        // Index 14 still expects -1, while index 15 expects axis 0, 16 expects axis 1 and 17
        // expects axis 2, the same axes as in the ambisonic part above.
        const int expected = i < 15 ? -1 : i - 15;
        EXPECT_EQ (s.parameterAxes[i], expected) << SpaceObject::parameterKey ((SnapshotParameter) i).toString();
    }

    EXPECT_EQ (s.gravity, 0.0f);
    EXPECT_EQ (s.gravityReceiveMask, 0u);
    EXPECT_EQ (s.gravityInvertMask, 0u);
}

// The fallback for a missing property is not always the value that a newly created object carries.
// A bare node reads posX as 0.0 and gain as 0.0, while a node from createDefaultSpaceObject gives
// 0.5 and 1.0, so changing one set of values does not change the other.
TEST (SpaceObjectSnapshot, MissingPropertiesReadAsTheirDocumentedDefaults)
{
    // A loaded document may carry a bare node.
    SpaceObject object (juce::ValueTree (TreeKeys::spaceObject));
    const auto [s, v] = readAudio (object);

    EXPECT_EQ (s.posX, 0.0f);
    EXPECT_EQ (s.spatial.pan, 0.5f);
    EXPECT_EQ (s.spatial.filter, 1.0f);
    EXPECT_EQ (s.spatial.volume, 1.0f);
    EXPECT_EQ (s.ambisonic.distance, 0.5f);
    // Unbound has to be -1, because 0 is a real axis.
    EXPECT_EQ (s.spatial.panAxis, -1);
    EXPECT_EQ (s.ambisonic.azimuthAxis, -1);

    for (int axis : s.parameterAxes)
        EXPECT_EQ (axis, -1);

    EXPECT_EQ (v.gain, 0.0f);
    EXPECT_EQ (v.pathSpeed, 1.0);
    EXPECT_EQ (v.pathDirection, 0);
    EXPECT_FALSE (v.pathLooping);
    EXPECT_TRUE (v.linkedPathUuid.isEmpty());

    // These getters are called directly rather than through readAudioState, and they need their
    // own fallbacks for the same bare node.
    EXPECT_EQ (object.getSeqOctaveTranspose(), 4);
    EXPECT_EQ (object.getMidiOutCCX(), -1);
    EXPECT_EQ (object.getMidiOutCCZ(), -1);
    EXPECT_EQ (object.getAmbiElevation(), 0.5f);
}

// The stored mode is read as a whole number. Anything but zero sets the parameter's receive bit,
// and a negative mode sets the same bit in the invert mask too: -1 on gain gives 8 and 8, 1 gives
// 8 and 0.
TEST (SpaceObjectSnapshot, GravityModesSetTheReceiveAndInvertMasks)
{
    struct Case
    {
        const char* label;
        juce::Identifier key;
        // A var lets the table hold ints, bools and doubles, all of which the object must
        // understand.
        juce::var value;
        uint32_t receive;
        uint32_t invert;
    };

    // The double -0.5 becomes 0 before its sign is looked at, so it sets neither bit, while -1.0
    // becomes -1 and sets both. The last row uses a key that has no bit here, so both masks stay 0
    // although the edit is still reported.
    const Case cases[] = {
        { "repel", TreeKeys::gravRecvGain, -1, gainBit, gainBit },
        { "attract", TreeKeys::gravRecvGain, 1, gainBit, 0 },
        { "bool true", TreeKeys::gravRecvGain, true, gainBit, 0 },
        { "bool false", TreeKeys::gravRecvGain, false, 0, 0 },
        { "off", TreeKeys::gravRecvGain, 0, 0, 0 },
        { "fraction truncates to off", TreeKeys::gravRecvGain, -0.5, 0, 0 },
        { "double repel", TreeKeys::gravRecvGain, -1.0, gainBit, gainBit },
        { "posX is bit 0", TreeKeys::gravRecvPosX, 1, 1u, 0 },
        { "posZ is bit 2", TreeKeys::gravRecvPosZ, -1, 1u << 2, 1u << 2 },
        { "grainPitch is bit 17", TreeKeys::gravRecvGrainPitch, 1, 1u << 17, 0 },
        { "ambiDistance is bit 20", TreeKeys::gravRecvAmbiDistance, -1, 1u << 20, 1u << 20 },
        { "effect keys are not the object's", TreeKeys::gravRecvMix, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto node = createDefaultSpaceObject ("Grain Cloud", 2);
        SpaceObject object (node);
        ObjectLog log;
        object.addListener (&log);

        // Writing to the node directly bypasses the setters, so the value reaches the object in
        // exactly the kind given in the table.
        node.setProperty (c.key, c.value, nullptr);
        const auto s = readAudio (object).snapshot;
        EXPECT_EQ (s.gravityReceiveMask, c.receive);
        EXPECT_EQ (s.gravityInvertMask, c.invert);
        // ValueTree reports nothing when a property is set to the value it already has. The notice
        // for "off" therefore also shows that a default node does not already store an int 0 under
        // this key. The log is compared before the removal below can add to it.
        EXPECT_EQ (log.calls, (NoticeLog{ "changed" }));

        // Removing the mode again clears the bits.
        node.removeProperty (c.key, nullptr);
        EXPECT_EQ (readAudio (object).snapshot.gravityReceiveMask, 0u);
    }
}

// Bindings are child nodes, so their changes reach the object as property edits, added children
// and removed children, and undo produces the same events in reverse. The snapshot has to be right
// after each of them without an explicit refresh.
TEST (SpaceObjectSnapshot, AxisBindingsFollowEveryChangeIncludingUndo)
{
    juce::UndoManager undoManager;
    auto node = createDefaultSpaceObject ("Step Seq", 1);
    SpaceObject object (node);
    ObjectLog log;
    object.addListener (&log);

    // Changing an existing binding's axis.
    node.getChild (0).setProperty (TreeKeys::bindAxis, 2, &undoManager);
    // The first child of a default node is the pan binding, which moves from axis 0 to axis 2.
    EXPECT_EQ (readAudio (object).snapshot.spatial.panAxis, 2);

    // A new binding for a parameter.
    undoManager.beginNewTransaction();
    // The transaction begun just above separates this edit from the one before. Without it, the
    // undo below would also put the pan axis back to 0.
    object.setAxisBinding (TreeKeys::seqTempo, 1, &undoManager);
    EXPECT_EQ (parameterAxis (readAudio (object).snapshot, SnapshotParameter::seqTempo), 1);
    // The list follows the order of the bindings in the node: the two defaults on axis 1 come
    // first and the added one last.
    EXPECT_EQ (object.getParametersBoundToAxis (1),
               (juce::Array<juce::Identifier>{ TreeKeys::spatialFilter, TreeKeys::ambiElevation, TreeKeys::seqTempo }));

    undoManager.undo();
    EXPECT_EQ (parameterAxis (readAudio (object).snapshot, SnapshotParameter::seqTempo), -1);

    object.removeAxisBinding (TreeKeys::ambiAzimuth, &undoManager);
    const auto s = readAudio (object).snapshot;
    EXPECT_EQ (s.ambisonic.azimuthAxis, -1);
    EXPECT_EQ (parameterAxis (s, SnapshotParameter::ambiAzimuth), -1);

    // One notice each for the axis edit, the new binding, the undo and the removal. A new binding
    // must be filled before it is added, since setting its axis afterwards would be reported as a
    // further change.
    EXPECT_EQ (log.calls, (NoticeLog{ "changed", "changed", "changed", "changed" }));
}

// Reading and writing pick different nodes when a parameter is bound twice. Reads take the first
// binding, while setAxisBinding changes the last, so after setting axis 1 the children hold 0 and
// 1 and the first one still decides.
TEST (SpaceObjectSnapshot, TheFirstOfTwoBindingsCountsAndTheLastIsReplaced)
{
    juce::ValueTree node (TreeKeys::spaceObject);
    node.appendChild (binding ("gain", 0), nullptr);
    node.appendChild (binding ("gain", 2), nullptr);
    SpaceObject object (node);

    EXPECT_EQ (object.getAxisBinding (TreeKeys::gain), 0);
    EXPECT_EQ (parameterAxis (readAudio (object).snapshot, SnapshotParameter::gain), 0);

    object.setAxisBinding (TreeKeys::gain, 1, nullptr);
    // The setter must replace a binding, not add a third. The assertion stops the test here if the
    // count is wrong, before children are fetched by index.
    ASSERT_EQ (node.getNumChildren(), 2);
    EXPECT_EQ ((int) node.getChild (0)[TreeKeys::bindAxis], 0);
    EXPECT_EQ ((int) node.getChild (1)[TreeKeys::bindAxis], 1);
    // ValueTreeJson writes properties in their stored order and keeps int and double apart, so
    // both the order and the kind of a replaced binding show in the saved text.
    EXPECT_EQ (node.getChild (1).getPropertyName (0), TreeKeys::bindParam);
    EXPECT_TRUE (node.getChild (1)[TreeKeys::bindAxis].isInt());

    // Reordering makes the other binding the one that counts.
    node.moveChild (1, 0, nullptr);
    // No property changes in a move, yet the axis goes from 0 to 1, so the object has to react to
    // a new child order as well.
    EXPECT_EQ (parameterAxis (readAudio (object).snapshot, SnapshotParameter::gain), 1);

    // There are two bindings and three calls, so at least the last call finds nothing to remove
    // and must leave the node as it is.
    object.removeAxisBinding (TreeKeys::gain, nullptr);
    object.removeAxisBinding (TreeKeys::gain, nullptr);
    object.removeAxisBinding (TreeKeys::gain, nullptr);
    EXPECT_EQ (node.getNumChildren(), 0);
    EXPECT_EQ (parameterAxis (readAudio (object).snapshot, SnapshotParameter::gain), -1);
}

// A position edit is reported as "moved" and not also as "changed". Of the children, direct axis
// bindings matter to the object; LFOs, path points and anything nested deeper must stay silent,
// although ValueTree passes the events of all descendants up to a listener on the node.
TEST (SpaceObjectSnapshot, EditsNotifyAndPublishAsTheyShould)
{
    struct Case
    {
        const char* label;
        std::function<void (juce::ValueTree&)> edit;
        NoticeLog expectedCalls;
        // Returns true without looking where the edit has no counterpart in the audio view, so
        // that the notices alone decide the case.
        std::function<bool (const AudioView&)> published;
    };

    const Case cases[] = {
        { "gain",
          [] (auto& n) { n.setProperty (TreeKeys::gain, 0.25, nullptr); },
          { "changed" },
          [] (const AudioView& a) { return a.values.gain == 0.25f; } },
        { "posY",
          [] (auto& n) { n.setProperty (TreeKeys::posY, 0.75, nullptr); },
          { "moved" },
          [] (const AudioView& a) { return a.snapshot.posY == 0.75f && a.snapshot.posX == 0.5f; } },
        { "spatialVolume",
          [] (auto& n) { n.setProperty (TreeKeys::spatialVolume, 0.2, nullptr); },
          { "changed" },
          [] (const AudioView& a) { return a.snapshot.spatial.volume == 0.2f; } },
        { "ambiElevation",
          [] (auto& n) { n.setProperty (TreeKeys::ambiElevation, 0.9, nullptr); },
          { "changed" },
          [] (const AudioView& a) { return a.snapshot.ambisonic.elevation == 0.9f; } },
        { "gravity",
          [] (auto& n) { n.setProperty (TreeKeys::gravity, 0.3, nullptr); },
          { "changed" },
          [] (const AudioView& a) { return a.snapshot.gravity == 0.3f; } },
        { "bindAxis of a binding",
          [] (auto& n) { n.getChild (3).setProperty (TreeKeys::bindAxis, 2, nullptr); },
          { "changed" },
          [] (const AudioView& a) { return a.snapshot.ambisonic.azimuthAxis == 2; } },
        { "an lfo child",
          [] (auto& n) { n.appendChild (juce::ValueTree (TreeKeys::lfo), nullptr); },
          {},
          [] (const AudioView&) { return true; } },
        { "a path point child",
          [] (auto& n) { n.appendChild (juce::ValueTree (TreeKeys::pathPoint), nullptr); },
          {},
          [] (const AudioView&) { return true; } },
        { "a binding nested deeper",
          [] (auto& n)
          {
              // The chain is attached while still empty, so that adding the binding is an event
              // inside the object's own tree. The object has to notice that the binding's parent
              // is the chain and leave the gain axis at -1.
              juce::ValueTree chain (TreeKeys::fxChain);
              n.appendChild (chain, nullptr);
              chain.appendChild (binding ("gain", 1), nullptr);
          },
          {},
          [] (const AudioView& a) { return a.snapshot.parameterAxes[0] == -1; } },
        { "a property of an lfo",
          [] (auto& n)
          {
              // Attached first for the same reason: a property set on a detached LFO would not
              // reach the object at all.
              juce::ValueTree lfo (TreeKeys::lfo);
              n.appendChild (lfo, nullptr);
              lfo.setProperty (TreeKeys::lfoRate, 3.0, nullptr);
          },
          {},
          [] (const AudioView&) { return true; } },
        { "name",
          [] (auto& n) { n.setProperty (TreeKeys::name, "Renamed", nullptr); },
          { "changed" },
          [] (const AudioView&) { return true; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto node = createDefaultSpaceObject ("Wave Looper", 0);
        SpaceObject object (node);
        ObjectLog log;
        object.addListener (&log);

        c.edit (node);
        // No message loop runs in between, so the notices must have been sent during the edit
        // itself.
        EXPECT_EQ (log.calls, c.expectedCalls);
        EXPECT_TRUE (c.published (readAudio (object)));
    }
}

TEST (SpaceObjectSnapshot, EveryPerBlockValueReachesTheAudioThread)
{
    // This node just supplies a uuid. It shares no tree with the object, so the link is carried as
    // text and does not depend on the path being found.
    auto path = createDefaultSpaceObject ("Path", 3);
    auto node = createDefaultSpaceObject ("Wave Looper", 0);
    SpaceObject object (node);
    juce::UndoManager undoManager;

    object.setGain (1.5f, &undoManager);
    object.setMuted (true, &undoManager);
    object.setSoloed (true, &undoManager);
    object.setPlaybackRate (-0.5, &undoManager);
    object.setLinkedPathUuid (path[TreeKeys::uuid].toString(), &undoManager);
    object.setPathSpeed (4.0, &undoManager);
    object.setPathDirection (2, &undoManager);
    object.setPathLooping (true, &undoManager);

    auto v = readAudio (object).values;
    EXPECT_EQ (v.gain, 1.5f);
    EXPECT_TRUE (v.muted);
    EXPECT_TRUE (v.soloed);
    EXPECT_EQ (v.playbackRate, -0.5);
    // Compared as a UuidText and again as plain characters, which also requires the text to end
    // with a terminating zero.
    EXPECT_EQ (v.linkedPathUuid, UuidText::fromUtf8 (path[TreeKeys::uuid].toString().toRawUTF8()));
    EXPECT_STREQ (v.linkedPathUuid.chars, path[TreeKeys::uuid].toString().toRawUTF8());
    EXPECT_EQ (v.pathSpeed, 4.0);
    EXPECT_EQ (v.pathDirection, 2);
    EXPECT_TRUE (v.pathLooping);
    // The setter is given a float but must store a double, or the saved document would change the
    // kind of the value.
    EXPECT_TRUE (node[TreeKeys::gain].isDouble());

    // Undo brings the earlier values back to the audio thread too.
    while (undoManager.canUndo())
        undoManager.undo();

    // The loop above runs until nothing is left, so it does not matter how the setters were
    // grouped into transactions. Gain returns to the 1.0 of the default node, not to the 0.0 used
    // for a missing property.
    v = readAudio (object).values;
    EXPECT_EQ (v.gain, 1.0f);
    EXPECT_FALSE (v.muted);
    EXPECT_TRUE (v.linkedPathUuid.isEmpty());
    EXPECT_EQ (v.pathDirection, 0);
}

// A link can hold more text than the 32 characters of a uuid. It must then neither match another
// link by accident nor pass for an empty one, which would mean no link.
TEST (SpaceObjectSnapshot, ALinkOfAnyLengthNamesOnlyItsOwnPath)
{
    auto node = createDefaultSpaceObject ("Wave Looper", 0);
    SpaceObject object (node);
    const juce::String uuid = "0123456789abcdef0123456789abcdef";

    // The lengths are 32, 33, 5 and 0, so the cases cover an exact fit, one character too many, a
    // short text and none.
    for (const auto& stored : { uuid, uuid + "0", juce::String ("short"), juce::String() })
    {
        node.setProperty (TreeKeys::linkedPathUUID, stored, nullptr);
        const auto link = readAudio (object).values.linkedPathUuid;
        EXPECT_EQ (link.isEmpty(), stored.isEmpty()) << stored;
        EXPECT_EQ (link, UuidText::fromUtf8 (stored.toRawUTF8())) << stored;
    }

    // A longer text is not taken for its first 32 characters, nor for another
    // text that starts with them.
    node.setProperty (TreeKeys::linkedPathUUID, uuid + "0", nullptr);
    const auto link = readAudio (object).values.linkedPathUuid;
    // Cutting the text at 32 characters would make all three links equal, so these two comparisons
    // would fail.
    EXPECT_NE (link, UuidText::fromUtf8 (uuid.toRawUTF8()));
    EXPECT_NE (link, UuidText::fromUtf8 ((uuid + "1").toRawUTF8()));
}

// A bad number is skipped on its way to the audio side and the last finite value stays in force.
// Falling back to the default of a missing property would be a different result: gain would read
// 0.0 here instead of 1.0.
TEST (SpaceObjectSnapshot, ValuesThatAreNotFiniteNeverReachTheAudioThread)
{
    auto node = createDefaultSpaceObject ("Wave Looper", 0);
    SpaceObject object (node);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // A finite value other than the initial 0.5 goes in first, so that keeping the last good value
    // can be told apart from going back to the initial one.
    node.setProperty (TreeKeys::posX, 0.25, nullptr);
    node.setProperty (TreeKeys::posX, nan, nullptr);
    node.setProperty (TreeKeys::spatialPan, inf, nullptr);
    node.setProperty (TreeKeys::gain, nan, nullptr);
    node.setProperty (TreeKeys::pathSpeed, -inf, nullptr);

    const auto [s, v] = readAudio (object);
    EXPECT_EQ (s.posX, 0.25f);
    EXPECT_EQ (s.spatial.pan, 0.5f);
    EXPECT_EQ (v.gain, 1.0f);
    EXPECT_EQ (v.pathSpeed, 1.0);
}

TEST (SpaceObjectSnapshot, ReadingTheHandOverDoesNotAllocate)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();

    auto node = createDefaultSpaceObject ("Wave Looper", 0);
    SpaceObject object (node);
    ObjectSnapshot snapshot;
    ObjectBlockValues values;
    node.setProperty (TreeKeys::posX, 0.1, nullptr);
    // A full-length link is stored so that handing over text is part of what gets measured.
    node.setProperty (TreeKeys::linkedPathUUID, "0123456789abcdef0123456789abcdef", nullptr);

    // Counting starts after the setup, because creating nodes and setting properties allocate. The
    // first read picks up the edits above and the other 99 find nothing new; neither kind may
    // allocate.
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        object.readAudioState (snapshot, values);

    EXPECT_EQ (counter.getCount(), 0);
    EXPECT_EQ (snapshot.posX, 0.1f);
}

//==============================================================================
TEST (SpaceObjectGravity, ReceiveKeysExistOnlyForParametersThatCanBePulled)
{
    // An empty identifier means that the parameter has no receive key. Mix and drive do have one,
    // although the object's own masks ignore the mix key.
    const std::pair<juce::Identifier, juce::Identifier> cases[] = {
        { TreeKeys::posX, TreeKeys::gravRecvPosX },
        { TreeKeys::gain, TreeKeys::gravRecvGain },
        { TreeKeys::grainDensity, TreeKeys::gravRecvGrainDensity },
        { TreeKeys::ambiDistance, TreeKeys::gravRecvAmbiDistance },
        { TreeKeys::mix, TreeKeys::gravRecvMix },
        { TreeKeys::drive, TreeKeys::gravRecvDrive },
        { TreeKeys::pathSpeed, {} },
        { TreeKeys::grainEnvelope, {} },
        { juce::Identifier ("pluginParam_3"), {} },
    };

    for (const auto& [parameter, expected] : cases)
        EXPECT_EQ (gravityReceiveKeyFor (parameter), expected) << parameter.toString();
}

TEST (SpaceObjectGravity, ModesAreStoredAsIntsAndReadBackWhateverTheirKind)
{
    juce::UndoManager undoManager;
    auto node = createDefaultSpaceObject ("Wave Looper", 0);
    SpaceObject object (node);

    EXPECT_FALSE (object.isGravityReceiveEnabled (TreeKeys::gain));
    EXPECT_EQ (object.getGravityReceiveMode (TreeKeys::gain), 0);

    object.setGravityReceiveMode (TreeKeys::gain, -1, &undoManager);
    EXPECT_TRUE (object.isGravityReceiveEnabled (TreeKeys::gain));
    EXPECT_EQ (object.getGravityReceiveMode (TreeKeys::gain), -1);
    EXPECT_TRUE (node[TreeKeys::gravRecvGain].isInt());

    // Switching off stores an int 0 and keeps the property. A removed property would read as void
    // and fail the isInt check below.
    object.setGravityReceiveEnabled (TreeKeys::gain, false, &undoManager);
    EXPECT_FALSE (object.isGravityReceiveEnabled (TreeKeys::gain));
    EXPECT_TRUE (node[TreeKeys::gravRecvGain].isInt());

    node.setProperty (TreeKeys::gravRecvPosY, true, nullptr);
    EXPECT_EQ (object.getGravityReceiveMode (TreeKeys::posY), 1);
    EXPECT_TRUE (object.isGravityReceiveEnabled (TreeKeys::posY));

    // A parameter that cannot receive gravity leaves the document alone.
    const auto before = node.createCopy();
    // The copy taken above is a deep one. A plain ValueTree copy would share its data with the
    // node, and the comparison would then succeed whatever these two calls did.
    object.setGravityReceiveMode (TreeKeys::pathSpeed, 1, &undoManager);
    object.setGravityReceiveEnabled (TreeKeys::pathSpeed, true, &undoManager);
    EXPECT_TRUE (node.isEquivalentTo (before));
    EXPECT_FALSE (object.isGravityReceiveEnabled (TreeKeys::pathSpeed));
    EXPECT_EQ (object.getGravityReceiveMode (TreeKeys::pathSpeed), 0);
}

//==============================================================================
TEST (SpaceObjectChildren, LfosAreFoundByTargetAndCreatedOnce)
{
    juce::UndoManager undoManager;
    auto node = createDefaultSpaceObject ("Wave Looper", 0);
    SpaceObject object (node);
    const juce::String effectTarget = "0123456789abcdef0123456789abcdef:mix";

    EXPECT_FALSE (object.hasLfo ("gain"));
    EXPECT_FALSE (object.getLfo ("gain").isValid());

    auto lfo = object.getOrCreateLfo (effectTarget, &undoManager);
    // ValueTree's equality asks whether both handles refer to the same node, so a second LFO with
    // identical properties would fail here.
    EXPECT_EQ (object.getOrCreateLfo (effectTarget, &undoManager), lfo);
    EXPECT_TRUE (object.hasLfo (effectTarget));
    // The target is matched as a whole; the part after the colon alone does not find the LFO.
    EXPECT_FALSE (object.hasLfo ("mix"));

    const char* order[] = { "lfoTarget", "lfoRate", "lfoDepth", "lfoShape", "lfoPhase", "lfoOffset" };
    ASSERT_EQ (lfo.getNumProperties(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (lfo.getPropertyName (i).toString(), order[i]);
    EXPECT_TRUE (lfo[TreeKeys::lfoRate].isDouble());
    EXPECT_TRUE (lfo[TreeKeys::lfoShape].isInt());
    EXPECT_EQ ((double) lfo[TreeKeys::lfoDepth], 0.5);

    // Keeps the creation out of the transaction that is undone. If both were in one, undo would
    // take back the creation as well and the last check would find no LFO.
    undoManager.beginNewTransaction();
    object.removeLfo (effectTarget, &undoManager);
    EXPECT_FALSE (object.hasLfo (effectTarget));
    undoManager.undo();
    EXPECT_TRUE (object.hasLfo (effectTarget));
}

// The kind of a stored value depends on the property and not on the setter's argument: floats such
// as posX are widened to doubles, while counts such as grainDensity stay ints.
TEST (SpaceObjectChildren, SettersStoreTheDocumentKinds)
{
    auto node = createDefaultSpaceObject ("Grain Cloud", 2);
    SpaceObject object (node);

    object.setPosition (0.1f, 0.2f, 0.3f, nullptr);
    object.setGrainDensity (12, nullptr);
    object.setAmbiAzimuth (0.25f, nullptr);
    object.setLoop (0.2, 0.8, nullptr);
    object.setSeqOctaveTranspose (6, nullptr);

    EXPECT_TRUE (node[TreeKeys::posX].isDouble());
    EXPECT_TRUE (node[TreeKeys::grainDensity].isInt());
    EXPECT_TRUE (node[TreeKeys::ambiAzimuth].isDouble());
    EXPECT_TRUE (node[TreeKeys::seqOctaveTranspose].isInt());
    EXPECT_EQ (object.getLoopEnd(), 0.8);
    // Widening 0.3f to a double and narrowing it again gives back the same float, so an exact
    // comparison is right.
    EXPECT_EQ (readAudio (object).snapshot.posZ, 0.3f);

    // A controller may store a whole number as a double; it reads truncated.
    node.setProperty (TreeKeys::grainDensity, 17.5, nullptr);
    // The double 17.5 stays in the document; the getter cuts off the fraction and returns 17,
    // without rounding to 18.
    EXPECT_EQ (object.getGrainDensity(), 17);
}
