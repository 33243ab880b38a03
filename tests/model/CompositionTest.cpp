/*
 * Tests the composition tree and its Spaces: which edits notify listeners and in what order, how
 * indexes and missing properties are treated, and what one Undo takes back. Composition and Space
 * are thin views over shared ValueTree nodes, so an edit made through a node is visible through
 * them, and undoing it can notify listeners again. Listener calls are recorded as strings and
 * compared as whole sequences in most tests. The tests for adding and deleting objects open a
 * transaction of their own first, to show that the operation starts a separate undo step.
 */
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/Space.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct CompositionFixture : ::testing::Test
{
    // Records every call as "<listener>:<call> <value>" in one shared log, so the
    // order across listeners is visible.
    struct CompositionListenerLog : Composition::Listener
    {
        CompositionListenerLog (std::string tag, std::vector<std::string>& sharedLog)
            : name (std::move (tag))
            , log (sharedLog)
        {
        }

        void compositionChanged (Composition&) override { log.push_back (name + ":composition"); }
        void activeSpaceChanged (Composition&, int index) override { log.push_back (name + ":space " + std::to_string (index)); }
        void outputModeChanged (Composition&, int mode) override { log.push_back (name + ":output " + std::to_string (mode)); }

        std::string name;
        std::vector<std::string>& log;
    };

    // A is registered before B, which is the order the expected logs rely on.
    CompositionFixture()
    {
        composition.addListener (&first);
        composition.addListener (&second);
    }

    // Appends to the one Space a new composition starts with, so a call with 2 gives three Spaces.
    // The log is emptied at the end, so a test sees none of the calls made before that point.
    void addSpaces (int howMany)
    {
        for (int i = 0; i < howMany; ++i)
            composition.insertSpace (createDefaultSpace (DefaultNodes::nameForNewSpace (composition.getSpaceCount()),
                                                         juce::Colour (DefaultNodes::spaceColourArgb)),
                                     -1);
        log.clear();
    }

    // Declaration order matters: the composition takes the undo manager's address and both
    // listeners hold a reference to the log, so those must come first.
    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    std::vector<std::string> log;
    CompositionListenerLog first{ "A", log };
    CompositionListenerLog second{ "B", log };
};

namespace
{
using Log = std::vector<std::string>;
} // namespace

TEST_F (CompositionFixture, OutputModeChangeReachesEveryListenerInOrderAndFollowsUndo)
{
    // The specific call goes to both listeners before the general one goes to either; a listener
    // may not assume its own two calls are adjacent.
    composition.setOutputMode (1);
    EXPECT_EQ (log, (Log{ "A:output 1", "B:output 1", "A:composition", "B:composition" }));
    EXPECT_EQ (composition.getOutputMode(), 1);

    log.clear();
    // Undo changes the tree without going through setOutputMode, and the listeners still hear of
    // it in the same order.
    undoManager.undo();
    EXPECT_EQ (log, (Log{ "A:output 0", "B:output 0", "A:composition", "B:composition" }));
    EXPECT_EQ (composition.getOutputMode(), 0);
}

TEST_F (CompositionFixture, OnlyRootPropertiesAreReported)
{
    composition.setTempo (90.0);
    EXPECT_EQ (log, (Log{ "A:composition", "B:composition" }));

    log.clear();
    composition.getSpace (0).setProperty (TreeKeys::name, "Renamed", &undoManager);
    auto object = createDefaultSpaceObject ("Wave Looper", 0);
    composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (object, &undoManager);
    object.setProperty (TreeKeys::posX, 0.25, nullptr);
    addSpaces (1);
    composition.removeSpace (1);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE (log.empty()) << log.front();
}

TEST_F (CompositionFixture, CurrentSpaceIndexRules)
{
    addSpaces (2); // three Spaces, current 0

    // The rows depend on each other: each starts from the index the previous one left. That is why
    // the second request for 2 is silent while the first is reported.
    struct Case
    {
        int request;
        int expectedIndex;
        // No ":composition" entry appears in any row, because a switch of Space does not count as
        // a composition change.
        Log expectedLog;
    };

    const Case cases[] = {
        { -1, 0, {} },                          // negative
        { 3, 0, {} },                           // equal to the count
        { 0, 0, {} },                           // already current
        { 2, 2, { "A:space 2", "B:space 2" } }, // a real change
        { 2, 2, {} },                           // same again
        { 1, 1, { "A:space 1", "B:space 1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        log.clear();
        composition.setCurrentSpaceIndex (c.request);
        EXPECT_EQ (composition.getCurrentSpaceIndex(), c.expectedIndex);
        EXPECT_EQ (log, c.expectedLog);
        // ValueTree's == asks whether both refer to the same node, not whether their contents
        // match.
        EXPECT_EQ (composition.getCurrentSpace(), composition.getSpace (c.expectedIndex));
    }
}

TEST_F (CompositionFixture, TheLastSpaceCannotBeRemoved)
{
    const auto only = composition.getSpace (0);
    composition.removeSpace (0);
    EXPECT_EQ (composition.getSpaceCount(), 1);
    EXPECT_EQ (composition.getSpace (0), only);
    // A refused removal must not leave an empty step behind for Undo.
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (CompositionFixture, RemovingTheCurrentLastSpaceLeavesTheIndexForTheCallerToMove)
{
    addSpaces (2);
    composition.setCurrentSpaceIndex (2);
    log.clear();

    // The index is not adjusted: it stays 2 with two Spaces left, so the current Space is an
    // invalid tree until the caller picks another index. No listener is told either.
    composition.removeSpace (2);
    EXPECT_EQ (composition.getSpaceCount(), 2);
    EXPECT_EQ (composition.getCurrentSpaceIndex(), 2);
    EXPECT_FALSE (composition.getCurrentSpace().isValid());
    EXPECT_TRUE (log.empty());

    // Index 1 holds the first Space that addSpaces appended, which was named "Space 2".
    composition.setCurrentSpaceIndex (1);
    EXPECT_EQ (composition.getCurrentSpace()[TreeKeys::name].toString(), "Space 2");
}

TEST_F (CompositionFixture, InsertedSpacesLandWhereAskedAndUndoRemovesThem)
{
    const auto named = [] (const char* name) { return createDefaultSpace (name, juce::Colour (0xff000000)); };

    // Puts the three insertions into one transaction, so the single Undo below removes them
    // together.
    undoManager.beginNewTransaction();
    composition.insertSpace (named ("End"), -1);
    // An index beyond the end appends, as -1 does. The list grows from Space 1 to Space 1, End,
    // then Space 1, End, Far, and inserting at 0 puts Front before them.
    composition.insertSpace (named ("Far"), 99);
    composition.insertSpace (named ("Front"), 0);

    juce::StringArray names;
    for (const auto& space : composition.getSpaceList())
        names.add (space[TreeKeys::name].toString());
    EXPECT_EQ (names, juce::StringArray ({ "Front", "Space 1", "End", "Far" }));
    // Four Spaces use indexes 0 to 3. An index outside that range gives an invalid tree, so
    // callers can test isValid() instead of checking the range first.
    EXPECT_FALSE (composition.getSpace (4).isValid());
    EXPECT_FALSE (composition.getSpace (-1).isValid());

    undoManager.undo();
    EXPECT_EQ (composition.getSpaceCount(), 1);
}

TEST_F (CompositionFixture, MissingRootPropertiesReadAsTheirDefaults)
{
    // Removing the properties imitates a tree that was stored without them; the getters must
    // supply the defaults themselves.
    composition.getTree().removeProperty (TreeKeys::outputMode, nullptr);
    composition.getTree().removeProperty (TreeKeys::resetOnPlay, nullptr);
    EXPECT_EQ (composition.getOutputMode(), 0);
    EXPECT_TRUE (composition.getResetOnPlay());

    composition.setResetOnPlay (false);
    EXPECT_FALSE (composition.getResetOnPlay());
    // The setter has to create the property again, and it must hold a real bool rather than a
    // number or text.
    EXPECT_TRUE (composition.getTree()[TreeKeys::resetOnPlay].isBool());
}

TEST_F (CompositionFixture, LoadingNewContentKeepsListenersAttached)
{
    auto loaded = createDefaultComposition();
    loaded.setProperty (TreeKeys::outputMode, 1, nullptr);
    // Child 0 of the root is the list of Spaces, so this gives the loaded composition a second
    // one.
    loaded.getChild (0).appendChild (createDefaultSpace ("Second", juce::Colour (0xff000000)), nullptr);

    // Copies into the existing root node instead of replacing it, which keeps whatever listens to
    // that node connected.
    composition.getTree().copyPropertiesAndChildrenFrom (loaded, nullptr);
    EXPECT_EQ (composition.getSpaceCount(), 2);
    EXPECT_EQ (composition.getSpace (1)[TreeKeys::name].toString(), "Second");
    // Looks for one entry only, since the number and order of the other calls during loading are
    // not fixed here.
    EXPECT_NE (std::find (log.begin(), log.end(), "A:output 1"), log.end());

    log.clear();
    composition.setCurrentSpaceIndex (1);
    EXPECT_EQ (log, (Log{ "A:space 1", "B:space 1" }));
}

TEST_F (CompositionFixture, AListenerMayRemoveAnotherDuringACall)
{
    // Takes another listener off the list from inside a callback, while the composition is still
    // going through its listeners.
    struct Remover : Composition::Listener
    {
        void compositionChanged (Composition& c) override { c.removeListener (victim); }
        Composition::Listener* victim = nullptr;
    };

    Remover remover;
    remover.victim = &second;
    // Registering anew puts the remover ahead of its victim. In the opposite order the victim
    // would be called before it could be removed, and the log would not stay empty.
    composition.removeListener (&first);
    composition.removeListener (&second);
    composition.addListener (&remover);
    composition.addListener (&second);

    composition.setName ("Renamed");
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (composition.getName(), "Renamed");
}

namespace
{
// Records the calls of one Space; added and removed objects are noted by name, so the events show
// which object was meant.
struct SpaceLog : Space::Listener
{
    void spaceChanged (Space&) override { events.push_back ("changed"); }
    void objectAdded (Space&, const juce::ValueTree& o) override
    {
        events.push_back ("added " + o[TreeKeys::name].toString().toStdString());
    }
    void objectRemoved (Space&, const juce::ValueTree& o) override
    {
        events.push_back ("removed " + o[TreeKeys::name].toString().toStdString());
    }

    Log events;
};
} // namespace

TEST (Space, ReportsItsOwnPropertiesAndDirectObjectsOnly)
{
    juce::UndoManager undoManager;
    Composition composition (&undoManager);
    Space space (composition.getSpace (0));
    SpaceLog listener;
    space.addListener (&listener);

    auto path = createDefaultSpaceObject ("Path", 3);
    space.addObject (createDefaultSpaceObject ("Loop", 0), -1, &undoManager);
    // Inserted at the front, so the order is Path, Loop, and index 1 below removes Loop.
    space.addObject (path, 0, &undoManager);
    path.appendChild (juce::ValueTree (TreeKeys::pathPoint), &undoManager); // deeper: not an object
    path.setProperty (TreeKeys::posX, 0.1, &undoManager);                   // an object's property
    space.setName ("Stage", &undoManager);
    space.removeObject (1, &undoManager);

    // Four events for six edits: the point added inside the Path and the Path's own position are
    // not reported.
    EXPECT_EQ (listener.events, (Log{ "added Loop", "added Path", "changed", "removed Loop" }));
    EXPECT_EQ (space.getName(), "Stage");
    EXPECT_EQ (space.getObjectCount(), 1);
    EXPECT_EQ (space.findObjectByUuid (path[TreeKeys::uuid].toString()), path);
    EXPECT_FALSE (space.findObjectByUuid ("0123").isValid());
    EXPECT_FALSE (space.getObject (1).isValid());

    space.setColour (juce::Colour (0xff112233), nullptr);
    // The colour is stored as eight hex digits with alpha first, and the getter turns that text
    // back into the same colour.
    EXPECT_EQ (space.getTree()[TreeKeys::colour].toString(), "ff112233");
    EXPECT_EQ (space.getColour(), juce::Colour (0xff112233));

    // The listener was declared after the Space and is destroyed before it, so it must be taken
    // off first.
    space.removeListener (&listener);
}

// What the toolbar and the canvas menu add: each kind at its place as one undo
// step of its own, a Path with its first point at that place, so Undo never
// leaves a Path without a point or takes an earlier edit along.
TEST (Space, ANewObjectIsOneNamedUndoStepAndAPathComesWithItsFirstPoint)
{
    juce::UndoManager undoManager;
    Composition composition (&undoManager);
    Space space (composition.getSpace (0));

    struct Case
    {
        const char* name;
        ObjectType type;
        double x, y, z;
    };
    const Case cases[] = {
        { "Wave Looper", ObjectType::WaveLooper, 0.41, 0.52, 0.33 },
        { "Step Seq", ObjectType::StepSequencer, 0.0, 1.0, 0.5 },
        { "Grain Cloud", ObjectType::Granular, 0.9, 0.1, 0.25 },
        { "Path", ObjectType::Path, 0.3, 0.5, 0.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one Space, so the count grows by one each round and is read afresh.
        const auto before = space.getObjectCount();
        // An edit of the user's own still open: adding must not join it.
        undoManager.beginNewTransaction ("Rename");
        space.setName (juce::String ("Stage ") + c.name, &undoManager);

        auto object = createDefaultSpaceObject (c.name, (int) c.type);
        // The object is not in the tree yet, so its position is set without undo; the later Add
        // step carries the finished object.
        object.setProperty (TreeKeys::posX, c.x, nullptr);
        object.setProperty (TreeKeys::posY, c.y, nullptr);
        object.setProperty (TreeKeys::posZ, c.z, nullptr);
        const auto uuid = object[TreeKeys::uuid].toString();

        const auto added = space.addNewObject (object, Space::addObjectTransaction, &undoManager);
        ASSERT_EQ (space.getObjectCount(), before + 1);
        // The new object goes to the end, and the returned tree is the very node in the list, not
        // a copy.
        EXPECT_EQ (added, space.getObject (before));
        EXPECT_EQ (undoManager.getUndoDescription(), "Add Object");

        // Used after adding and again after Redo. An ASSERT inside the lambda ends just the
        // lambda, not the test.
        const auto expectPoints = [&] (const juce::ValueTree& node)
        {
            const auto points = PathPoints::inOrder (node);
            if (c.type != ObjectType::Path)
            {
                EXPECT_TRUE (points.isEmpty());
                return;
            }
            ASSERT_EQ (node.getNumChildren(), 1);
            ASSERT_EQ (points.size(), 1);
            // Checked by type as well as value, because a missing property would also read as 0.
            EXPECT_TRUE (points[0][TreeKeys::pathPointIndex].isInt());
            EXPECT_EQ ((int) points[0][TreeKeys::pathPointIndex], 0);
            EXPECT_EQ ((double) points[0][TreeKeys::posX], c.x);
            EXPECT_EQ ((double) points[0][TreeKeys::posY], c.y);
            EXPECT_EQ ((double) points[0][TreeKeys::posZ], c.z);
        };
        expectPoints (added);

        // One Undo takes the object (and its point) away and nothing else;
        // Redo brings back the same object with its point.
        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (space.getObjectCount(), before);
        // The new name survives the Undo, which shows that the open rename step was closed before
        // the object was added.
        EXPECT_EQ (space.getName(), juce::String ("Stage ") + c.name);
        ASSERT_TRUE (undoManager.redo());
        // Looked up by the uuid taken before adding, so a newly made object would not pass for the
        // restored one.
        const auto restored = space.findObjectByUuid (uuid);
        ASSERT_TRUE (restored.isValid());
        EXPECT_EQ ((double) restored[TreeKeys::posZ], c.z);
        expectPoints (restored);
    }

    // A Path that already has its points is added as it is.
    auto route = createDefaultSpaceObject ("Route", (int) ObjectType::Path);
    PathPoints::append (route, 0.1, 0.2, 0.3, nullptr);
    PathPoints::append (route, 0.7, 0.8, 0.9, nullptr);
    // Two points, not three: the first point is supplied only to a Path that has none.
    EXPECT_EQ (PathPoints::count (space.addNewObject (route, "Paste", &undoManager)), 2);
    EXPECT_EQ (undoManager.getUndoDescription(), "Paste");
}

TEST (Space, ANewObjectIsRefusedWithoutAnObjectList)
{
    juce::UndoManager undoManager;
    // The node has no objects child, so there is nowhere to put an object.
    juce::ValueTree bare (TreeKeys::space);
    Space space (bare);

    EXPECT_FALSE (
        space.addNewObject (createDefaultSpaceObject ("Path", (int) ObjectType::Path), Space::addObjectTransaction, &undoManager)
            .isValid());
    EXPECT_EQ (bare.getNumChildren(), 0);
    EXPECT_FALSE (undoManager.canUndo());
    // The refusal comes before a transaction is opened or named, so the undo history stays
    // untouched.
    EXPECT_EQ (undoManager.getUndoDescription(), "");
}

// Deleting the selected objects, from the canvas or the inspector, is one
// step of its own that Undo gives back whole, in the order they stood.
TEST (Space, DeletingObjectsIsOneUndoStepThatGivesThemBackInPlace)
{
    juce::UndoManager undoManager;
    auto node = createDefaultSpace ("Stage", juce::Colours::teal);
    Space space (node);
    juce::StringArray uuids;
    for (const auto* name : { "A", "B", "C", "D" })
    {
        auto object = createDefaultSpaceObject (name, (int) ObjectType::WaveLooper);
        uuids.add (object[TreeKeys::uuid].toString());
        // Added without undo, so the steps made later are the only ones in the history.
        space.addObject (object, -1, nullptr);
    }
    const auto before = node.createCopy();

    undoManager.beginNewTransaction ("Rename");
    space.setName ("Renamed", &undoManager);
    // B and D are deleted and the unknown uuid is skipped; the result counts objects actually
    // removed, so it is 2 for three requested. A and C remain. Picking a middle and a last object
    // makes Undo restore both kinds of position.
    EXPECT_EQ (space.removeObjects ({ uuids[1], uuids[3], "not here" }, Space::deleteObjectsTransaction, &undoManager), 2);
    EXPECT_EQ (undoManager.getUndoDescription(), "Delete Objects");
    ASSERT_EQ (space.getObjectCount(), 2);
    EXPECT_EQ (space.getObject (0)[TreeKeys::uuid].toString(), uuids[0]);
    EXPECT_EQ (space.getObject (1)[TreeKeys::uuid].toString(), uuids[2]);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (space.getName(), "Renamed") << "the rename is a step of its own";
    // isEquivalentTo compares properties and children in order and depth, so B must return between
    // A and C, and D to the end.
    EXPECT_TRUE (space.getObjectsTree().isEquivalentTo (before.getChildWithName (TreeKeys::objects)));

    // Nothing to delete: no step, and the open step stays the last one.
    EXPECT_EQ (space.removeObjects ({ "not here" }, Space::deleteObjectsTransaction, &undoManager), 0);
    EXPECT_EQ (space.removeObjects ({}, Space::deleteObjectsTransaction, &undoManager), 0);
    // The deletion was undone above, so the rename is the latest step left to undo, and two calls
    // that delete nothing must not change that.
    EXPECT_EQ (undoManager.getUndoDescription(), "Rename");
}
