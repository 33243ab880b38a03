/*
 * Drives ObjectClipboard against a live composition and reads the results back from the current
 * Space's list of objects. addObject puts a source object into the document, the selection names
 * sources by uuid, and copySelection must run before paste because paste works from what the
 * clipboard holds. Pasted copies are appended, so tests find them at the end of the list or by
 * name. The clipboard and the selection belong to the fixture and not to the composition, which
 * lets tests switch Spaces, remove one or reset the session between copy and paste.
 */
#include "app/ObjectClipboard.h"
#include "support/SessionFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SelectionManager.h"
#include "model/TreeKeys.h"

#include <set>

// Copy and paste of objects as the user sees it in the document: where the
// copies land, what they are called, what they carry along, and how one undo
// takes a paste back.
namespace
{
struct ObjectClipboardTest : SessionFixture
{
    // Looked up afresh on each call, because tests change the current Space and reset the session;
    // a tree kept from before would still refer to the old list.
    juce::ValueTree objects() { return composition.getCurrentSpace().getChildWithName (TreeKeys::objects); }

    // The returned ValueTree is a handle to the node in the document, not a copy, so properties or
    // children a test sets on it later change the object itself.
    juce::ValueTree addObject (const juce::String& name, double x, double y, double z, ObjectType type = ObjectType::WaveLooper)
    {
        auto object = createDefaultSpaceObject (name, (int) type);
        object.setProperty (TreeKeys::posX, x, nullptr);
        object.setProperty (TreeKeys::posY, y, nullptr);
        object.setProperty (TreeKeys::posZ, z, nullptr);
        // Each added object gets its own undo step, so undoing a paste cannot take source objects
        // away with it. The properties above are set without the undo manager, since the node is
        // not in the document yet.
        undoManager.beginNewTransaction();
        objects().appendChild (object, &undoManager);
        return object;
    }

    juce::String uuidOf (const juce::ValueTree& object) { return object[TreeKeys::uuid].toString(); }

    // Replaces the selection before copying, and paste changes it again: afterwards the selection
    // names a pasted object, no longer the given uuids.
    void copyAndPaste (const juce::StringArray& uuids)
    {
        selection.setSelection (uuids);
        clipboard.copySelection (composition, selection);
        clipboard.paste (composition, selection);
    }

    // Relies on paste appending its copies. On an empty list the index is -1 and the result is an
    // invalid tree.
    juce::ValueTree lastObject() { return objects().getChild (objects().getNumChildren() - 1); }

    SelectionManager selection;
    ObjectClipboard clipboard;
};

TEST_F (ObjectClipboardTest, PastedCopiesMoveByThreeHundredthsInsideTheCubeAndKeepTheirDepth)
{
    struct Case
    {
        double x, y, z;
        float expectedX, expectedY;
    };
    // With an offset of 0.03, 0.99 would become 1.02 and 0.985 would become 1.015, so both are
    // held at 1. In the last row 0.97 reaches the edge exactly, and 0.2 moves freely to 0.23.
    const Case cases[] = {
        { 0.99, 0.5, 0.25, 1.0f, 0.53f },
        { 0.0, 0.0, 0.75, 0.03f, 0.03f },
        { 1.0, 0.985, 0.0, 1.0f, 1.0f },
        { 0.2, 0.97, 1.0, 0.23f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        const auto original = addObject ("Source", c.x, c.y, c.z);
        copyAndPaste ({ uuidOf (original) });

        const auto pasted = lastObject();
        // If nothing had been pasted, the last object would be the original itself, so this stops
        // the case before the positions are compared.
        ASSERT_NE (uuidOf (pasted), uuidOf (original));
        // The offset is added in the engine's single precision.
        EXPECT_EQ ((float) (double) pasted[TreeKeys::posX], c.expectedX);
        EXPECT_EQ ((float) (double) pasted[TreeKeys::posY], c.expectedY);
        // Compared in double precision without rounding, because the depth must come over
        // untouched and not pass through the offset arithmetic.
        EXPECT_EQ ((double) pasted[TreeKeys::posZ], c.z);
    }
}

TEST_F (ObjectClipboardTest, NamesGetOneCopySuffixAndRepeatedPastesLandOnTheSamePlace)
{
    const auto drums = addObject ("Drums", 0.4, 0.4, 0.4);
    // This name already ends in the suffix, so its copy must stay "Bass copy" and not become "Bass
    // copy copy".
    const auto already = addObject ("Bass copy", 0.1, 0.1, 0.1);

    selection.setSelection ({ uuidOf (drums), uuidOf (already) });
    clipboard.copySelection (composition, selection);
    clipboard.paste (composition, selection);
    // The second paste starts from the same clipboard contents, so both pastes put the copy of
    // Drums at 0.43, not at 0.43 and then 0.46.
    clipboard.paste (composition, selection);

    ASSERT_EQ (objects().getNumChildren(), 6);
    juce::StringArray names;
    for (int i = 2; i < 6; ++i)
        names.add (objects().getChild (i)[TreeKeys::name].toString());

    // Copies follow the selection's uuid order, so compare as sets per paste.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Bass copy", "Bass copy", "Drums copy", "Drums copy" }));

    // Children 2 and 3 come from the first paste, 4 and 5 from the second. Both pastes go through
    // the sources in the same order, so i and i + 2 are copies of the same source.
    for (int i = 2; i < 4; ++i)
    {
        EXPECT_EQ (objects().getChild (i)[TreeKeys::posX], objects().getChild (i + 2)[TreeKeys::posX]);
        EXPECT_EQ (objects().getChild (i)[TreeKeys::posY], objects().getChild (i + 2)[TreeKeys::posY]);
    }
}

TEST_F (ObjectClipboardTest, ChildrenAndLinksAreCopiedUnchangedWithPathPointsInOrder)
{
    auto path = addObject ("Route", 0.5, 0.5, 0.5, ObjectType::Path);
    // The first argument runs from 4 down to 0 while the points are appended, so a paste that
    // sorted the points would fail the comparison by index below.
    for (int i = 0; i < 5; ++i)
        path.appendChild (PathPoints::create (4 - i, 0.1 * i, 0.2, 0.3), nullptr);

    auto looper = addObject ("Loop", 0.3, 0.3, 0.3);
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    juce::ValueTree chain (TreeKeys::fxChain);
    juce::ValueTree effect (TreeKeys::effect);
    effect.setProperty (TreeKeys::fxSlotUuid, "slot-1", nullptr);
    chain.appendChild (effect, nullptr);
    looper.appendChild (chain, nullptr);
    juce::ValueTree lfo (TreeKeys::lfo);
    lfo.setProperty (TreeKeys::lfoTarget, "slot-1:mix", nullptr);
    looper.appendChild (lfo, nullptr);
    looper.appendChild (juce::ValueTree (TreeKeys::midiCCMapping), nullptr);

    // Deep copies taken before the paste, so the expected state does not follow later changes to
    // the live objects.
    const auto pathBefore = path.createCopy();
    const auto looperBefore = looper.createCopy();
    copyAndPaste ({ uuidOf (path), uuidOf (looper) });

    // A Path's points are where the copy lies, so they move with it; the rest
    // of every point and every other child comes over as it was.
    const auto moved = [] (const juce::ValueTree& point)
    {
        auto expected = point.createCopy();
        // Does the sum in float and widens it to double, as a plain double sum would differ in the
        // last digits and fail the exact comparison. No limit is needed here: the largest x is
        // 0.4, which moves to 0.43.
        for (const auto& key : { TreeKeys::posX, TreeKeys::posY })
            expected.setProperty (key, (double) ((float) (double) point[key] + ObjectClipboard::pasteOffset), nullptr);
        return expected;
    };

    for (const auto& before : { pathBefore, looperBefore })
    {
        const auto pasted = objects().getChildWithProperty (TreeKeys::name, before[TreeKeys::name].toString() + " copy");
        ASSERT_TRUE (pasted.isValid());
        ASSERT_EQ (pasted.getNumChildren(), before.getNumChildren());
        for (int i = 0; i < before.getNumChildren(); ++i)
        {
            const auto child = before.getChild (i);
            EXPECT_TRUE (pasted.getChild (i).isEquivalentTo (child.hasType (TreeKeys::pathPoint) ? moved (child) : child))
                << i << ": " << pasted.getChild (i).toXmlString();
        }
        // The pasted looper still names the original path, although that path was copied in the
        // same paste; links are not redirected to the new copy.
        EXPECT_EQ (pasted[TreeKeys::linkedPathUUID], before[TreeKeys::linkedPathUUID]);
    }
}

// A Path's points stay inside the cube when the copy moves, as objects do.
TEST_F (ObjectClipboardTest, APastedPathsPointsAtTheEdgeStayInsideTheCube)
{
    auto path = addObject ("Edge", 0.5, 0.5, 0.5, ObjectType::Path);
    path.appendChild (PathPoints::create (0, 0.99, 0.985, 1.0), nullptr);
    path.appendChild (PathPoints::create (1, 0.0, 1.0, 0.0), nullptr);
    copyAndPaste ({ uuidOf (path) });

    // Point 0 goes from 0.99 and 0.985 to 1 and 1; point 1 goes from 0 and 1 to 0.03 and 1. Their
    // z values are not moved.
    const auto points = PathPoints::inOrder (lastObject());
    ASSERT_EQ (points.size(), 2);
    EXPECT_EQ ((float) (double) points[0][TreeKeys::posX], 1.0f);
    EXPECT_EQ ((float) (double) points[0][TreeKeys::posY], 1.0f);
    EXPECT_EQ ((double) points[0][TreeKeys::posZ], 1.0);
    EXPECT_EQ ((float) (double) points[1][TreeKeys::posX], 0.03f);
    EXPECT_EQ ((float) (double) points[1][TreeKeys::posY], 1.0f);
}

TEST_F (ObjectClipboardTest, APasteOfThreeSelectsTheLastAndOneUndoTakesAllBack)
{
    const auto a = addObject ("A", 0.1, 0.1, 0.1);
    const auto b = addObject ("B", 0.2, 0.2, 0.2);
    const auto c = addObject ("C", 0.3, 0.3, 0.3);
    selection.setSelection ({ uuidOf (a), uuidOf (b), uuidOf (c) });
    clipboard.copySelection (composition, selection);

    clipboard.paste (composition, selection);

    ASSERT_EQ (objects().getNumChildren(), 6);
    // Three uuids were selected before the paste; only the last pasted object is selected after
    // it.
    ASSERT_EQ (selection.getSelectedUuids().size(), 1u);
    EXPECT_EQ (selection.getPrimary(), uuidOf (lastObject()));
    EXPECT_EQ (undoManager.getUndoDescription(), ObjectClipboard::pasteTransactionName);

    // A single undo goes from 6 objects back to 3, so the three copies share one transaction.
    undoManager.undo();
    EXPECT_EQ (objects().getNumChildren(), 3);
    undoManager.redo();
    EXPECT_EQ (objects().getNumChildren(), 6);
}

TEST_F (ObjectClipboardTest, CopyWithNothingSelectedKeepsTheClipboardAndPasteBeforeCopyDoesNothing)
{
    const auto a = addObject ("A", 0.1, 0.1, 0.1);
    clipboard.paste (composition, selection);
    EXPECT_FALSE (clipboard.hasObjects());
    EXPECT_EQ (objects().getNumChildren(), 1);

    selection.selectOnly (uuidOf (a));
    clipboard.copySelection (composition, selection);
    selection.clear();
    // A selected path point without a selected object must not count as something to copy, or the
    // held "A" would be lost.
    selection.setSelectedPathPoint (0);
    clipboard.copySelection (composition, selection);

    ASSERT_TRUE (clipboard.hasObjects());
    // The clipboard holds the name without the suffix; " copy" is added when pasting.
    EXPECT_EQ (clipboard.getContents().getChild (0)[TreeKeys::name].toString(), "A");
}

TEST_F (ObjectClipboardTest, PastesLandInTheSpaceCurrentAtPasteTimeEvenWhenTheSourceSpaceIsGone)
{
    const auto original = addObject ("Lead", 0.5, 0.5, 0.5);
    composition.insertSpace (createDefaultSpace ("Space 2", juce::Colours::red), -1);
    selection.selectOnly (uuidOf (original));
    clipboard.copySelection (composition, selection);

    // From here objects() reads the second Space, where the pasted copy is the only object.
    composition.setCurrentSpaceIndex (1);
    clipboard.paste (composition, selection);
    EXPECT_EQ (objects().getNumChildren(), 1);
    EXPECT_EQ (objects().getChild (0)[TreeKeys::name].toString(), "Lead copy");

    // Copy from the second Space, then remove it: the clipboard still pastes
    // into the first one, each time with uuids nobody uses.
    selection.selectOnly (uuidOf (objects().getChild (0)));
    clipboard.copySelection (composition, selection);
    composition.setCurrentSpaceIndex (0);
    composition.removeSpace (1);
    clipboard.paste (composition, selection);
    clipboard.paste (composition, selection);

    std::set<juce::String> uuids;
    for (const auto& object : objects())
        uuids.insert (uuidOf (object));
    // The original and two pastes make three objects. A reused uuid would collapse in the set and
    // leave fewer than three.
    EXPECT_EQ (uuids.size(), 3u);
    for (const auto& uuid : uuids)
        EXPECT_TRUE (uuid.length() == 32 && uuid.containsOnly ("0123456789abcdef")) << uuid;
}

TEST_F (ObjectClipboardTest, TheClipboardOutlivesASessionLoad)
{
    const auto original = addObject ("Pad", 0.5, 0.5, 0.5);
    selection.selectOnly (uuidOf (original));
    clipboard.copySelection (composition, selection);

    sessions->resetToNewSession();
    // Shows that the old objects are gone, so the paste below can only draw on what the clipboard
    // kept.
    ASSERT_EQ (objects().getNumChildren(), 0);
    clipboard.paste (composition, selection);

    ASSERT_EQ (objects().getNumChildren(), 1);
    EXPECT_EQ (objects().getChild (0)[TreeKeys::name].toString(), "Pad copy");
}

TEST_F (ObjectClipboardTest, SelectAllTakesEveryObjectAndPathOfTheCurrentSpace)
{
    const auto a = addObject ("A", 0.1, 0.1, 0.1);
    const auto path = addObject ("P", 0.2, 0.2, 0.2, ObjectType::Path);
    // Set beforehand so that the -1 checked at the end shows selectAll dropping the point
    // selection.
    selection.setSelectedPathPoint (2);

    ObjectClipboard::selectAll (composition, selection);

    EXPECT_EQ (selection.getSelectedUuids(), (SelectionManager::UuidSet{ uuidOf (a), uuidOf (path) }));
    EXPECT_EQ (selection.getSelectedPathPoint(), -1);
}
} // namespace
