/*
 * Sends mouse, key and file-drop events straight to a canvas and checks what they leave in the
 * document tree, the selection and the undo history. Positions are written as coordinates between
 * 0 and 1 and turned into pixels by screenOf, so a change of view has to come before the
 * conversion. The nodes the tests hold are ValueTree handles that share their data with the
 * document: one taken before a drag reads the new values after it. Steps within a test build on
 * each other, as later presses aim at where earlier drags left things. The drop tests work on real
 * files in a temporary folder.
 */
#include "CanvasFixture.h"

#include "canvas/CanvasProjection.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SessionManager.h"
#include "support/ObjectUuid.h"
#include "support/RecordingSessionEngine.h"
#include "support/ScriptedSessionDialogs.h"
#include "support/TempFolder.h"

#include <functional>

#include <sys/stat.h>

TEST_F (CanvasFixture, PressSelectsAndDragMovesTheSelection)
{
    const auto a = addObject (0, 0.3f, 0.5f, 0.0f);
    const auto b = addObject (1, 0.7f, 0.5f, 0.0f);

    // Shift-click adds; a plain click on one of the selected keeps both.
    click (screenOf (0.3f, 0.5f, 0.0f));
    click (screenOf (0.7f, 0.5f, 0.0f), shift);
    EXPECT_EQ (selected().size(), 2);
    click (screenOf (0.3f, 0.5f, 0.0f));
    EXPECT_EQ (selected().size(), 2);

    // A drag of one moves both by the same amount.
    const auto from = screenOf (0.3f, 0.5f, 0.0f);
    // The first stop is only on the way; the last one decides. It lies 0.1 right of and 0.1 above
    // the press, so b goes from 0.7, 0.5 to 0.8, 0.6.
    drag (from, { from + juce::Point<float> (50.0f, 0.0f), screenOf (0.4f, 0.6f, 0.0f) });
    EXPECT_NEAR (get (a, TreeKeys::posX), 0.4, 1.0e-4);
    EXPECT_NEAR (get (a, TreeKeys::posY), 0.6, 1.0e-4);
    EXPECT_NEAR (get (b, TreeKeys::posX), 0.8, 1.0e-4);
    EXPECT_NEAR (get (b, TreeKeys::posY), 0.6, 1.0e-4);
    EXPECT_EQ (undo.getUndoDescription(), "Move Objects");

    // A plain click on an unselected object selects only it.
    const auto c = addObject (2, 0.5f, 0.2f, 0.0f);
    // The new object lies clear of the other two, now at 0.4, 0.6 and 0.8, 0.6, so the click can
    // only land on it.
    click (screenOf (0.5f, 0.2f, 0.0f));
    EXPECT_EQ (selected(), juce::StringArray (uuidOf (c)));
}

TEST_F (CanvasFixture, GroupDragClampsEachObjectByItself)
{
    const auto left = addObject (0, 0.2f, 0.5f, 0.0f);
    const auto right = addObject (0, 0.9f, 0.5f, 0.0f);
    // Both are selected before the press, which lands on one of them and so keeps the pair.
    canvas.selectionManager.setSelection ({ uuidOf (left), uuidOf (right) });

    // Dragged by +0.3 in X: the right one stops at the edge, the left one moves on.
    const auto from = screenOf (0.2f, 0.5f, 0.0f);
    drag (from, { screenOf (0.5f, 0.5f, 0.0f) });
    EXPECT_NEAR (get (left, TreeKeys::posX), 0.5, 1.0e-4);
    // 0.9 + 0.3 would be 1.2. The clamp stores the limit itself, hence the exact comparison, while
    // the left one takes the full step from 0.2 to 0.5.
    EXPECT_DOUBLE_EQ (get (right, TreeKeys::posX), 1.0);

    // A single object dragged far off the face stops at 0 in both coordinates.
    canvas.selectionManager.clear();
    // The selection was cleared so that this press picks up the left object alone, at 0.5, 0.5
    // since the first drag. Screen Y grows downwards and posY upwards, so the bottom left of the
    // window is the low end of both.
    drag (screenOf (0.5f, 0.5f, 0.0f), { { 1.0f, 719.0f } });
    EXPECT_DOUBLE_EQ (get (left, TreeKeys::posX), 0.0);
    EXPECT_DOUBLE_EQ (get (left, TreeKeys::posY), 0.0);
}

TEST_F (CanvasFixture, ShiftDuringAnIsometricDragFreezesX)
{
    // The view is switched first: a screen position is only right for the view it was worked out
    // in.
    canvas.toggleViewMode();
    const auto object = addObject (0, 0.4f, 0.0f, 0.4f);

    const auto from = screenOf (0.4f, 0.0f, 0.4f);
    press (from);
    dragTo (screenOf (0.5f, 0.0f, 0.4f));
    EXPECT_NEAR (get (object, TreeKeys::posX), 0.5, 1.0e-4);

    // Shift takes X back to its value at the press, 0.4, not to the 0.5 reached one step earlier.
    // Z goes on following the pointer.
    dragTo (screenOf (0.6f, 0.0f, 0.6f), shift);
    dragTo (screenOf (0.7f, 0.0f, 0.7f)); // released shift: X stays frozen until the mouse is up
    release (screenOf (0.7f, 0.0f, 0.7f));
    // X has its starting value again although the pointer ended at 0.7; Z made the whole way from
    // 0.4 to 0.7. Y, which a drag in this view does not change, is still exactly 0.
    EXPECT_NEAR (get (object, TreeKeys::posX), 0.4, 1.0e-6);
    EXPECT_NEAR (get (object, TreeKeys::posZ), 0.7, 1.0e-4);
    EXPECT_DOUBLE_EQ (get (object, TreeKeys::posY), 0.0);

    // In the front view shift changes nothing.
    canvas.toggleViewMode();
    const auto start = screenOf (0.4f, 0.0f, 0.7f);
    // X goes from 0.4 to 0.6 with shift down, which also shows that the freeze of the isometric
    // drag ended with its release.
    drag (start, { screenOf (0.6f, 0.2f, 0.7f) }, shift);
    EXPECT_NEAR (get (object, TreeKeys::posX), 0.6, 1.0e-4);
}

// A drag, however many mouse events it takes, is one undo step: Ctrl+Z puts
// everything it moved back where it was (and no older edit is undone in its
// place), Ctrl+Shift+Z moves it again. A press that moves nothing adds no step.
TEST_F (CanvasFixture, EachDragIsOneUndoStepThatPutsEverythingBack)
{
    auto a = addObject (0, 0.3f, 0.5f, 0.4f);
    auto b = addObject (1, 0.9f, 0.5f, 0.4f);
    auto other = addObject (2, 0.1f, 0.1f, 0.0f);
    auto path = addPath ({ { 0.2f, 0.8f, 0.5f }, { 0.6f, 0.8f, 0.5f } });

    // One kind of drag: how to make it, and the name its undo step must carry.
    struct Case
    {
        const char* name;
        std::function<void()> drag;
        const char* step;
    };
    // The order matters. Each case ends with a redo, so the next one starts from the moved
    // objects: the first leaves a at 0.45, 0.35, which is where the second presses.
    const Case cases[] = {
        { "one object",
          [&]
          {
              canvas.selectionManager.clear();
              const auto from = screenOf (0.3f, 0.5f, 0.4f);
              // Several moves on the way make several changes of the same properties, which must
              // all end up in one step.
              drag (from, { from + juce::Point<float> (7.0f, 3.0f), from + juce::Point<float> (20.0f, 9.0f),
                            screenOf (0.45f, 0.35f, 0.4f) });
          },
          "Move Objects" },
        { "a group, one clamped at the edge",
          [&]
          {
              canvas.selectionManager.setSelection ({ uuidOf (a), uuidOf (b) });
              // The group moves by 0.15 in X and 0.1 in Y. That would take b from 0.9 to 1.05, so
              // it stops at 1; the undo must bring it back to 0.9, not to 1 - 0.15.
              drag (screenOf (0.45f, 0.35f, 0.4f), { screenOf (0.5f, 0.4f, 0.4f), screenOf (0.6f, 0.45f, 0.4f) });
          },
          "Move Objects" },
        { "isometric, X held by shift",
          [&]
          {
              canvas.toggleViewMode();
              canvas.selectionManager.clear();
              // Read from the tree, as the cases before have moved a.
              const auto x = (float) get (a, TreeKeys::posX), y = (float) get (a, TreeKeys::posY),
                         z = (float) get (a, TreeKeys::posZ);
              press (screenOf (x, y, z));
              dragTo (screenOf (x + 0.05f, y, z + 0.1f), shift);
              // Shift is let go in the middle of the drag, so both the held and the released moves
              // belong to the step.
              dragTo (screenOf (x + 0.1f, y, z + 0.3f));
              release (screenOf (x + 0.1f, y, z + 0.3f));
              canvas.toggleViewMode();
          },
          "Move Objects" },
        { "a Path's point",
          [&]
          {
              // The Path has to be selected beforehand: a press on a point of an unselected Path
              // selects the Path and drags nothing.
              canvas.selectionManager.selectOnly (uuidOf (path));
              const auto from = screenOf (0.6f, 0.8f, 0.5f);
              drag (from, { from + juce::Point<float> (-10.0f, 4.0f), screenOf (0.5f, 0.6f, 0.5f) });
          },
          "Move Path Point" },
    };

    // Raised by 0.25 for each case, to 1.25, 1.5, 1.75 and 2. A ValueTree records no undo action
    // for a property set to the value it already has, so each case needs a new one.
    auto gain = 1.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An older, unrelated edit that must survive the drag's undo.
        undo.clearUndoHistory();
        undo.beginNewTransaction ("Set Gain");
        other.setProperty (TreeKeys::gain, gain += 0.25, &undo);
        // A deep copy, since a second handle would change along with the drag. It is taken after
        // the gain edit, so it is the state that undoing the drag alone must restore.
        const auto before = composition.getTree().createCopy();

        c.drag();
        const auto after = composition.getTree().createCopy();
        EXPECT_FALSE (after.isEquivalentTo (before)) << "the drag moved something";
        EXPECT_EQ (undo.getUndoDescription(), c.step);

        // A single undo has to be enough. If the drag had been split into several steps, the tree
        // would still differ from the copy.
        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (composition.getTree().isEquivalentTo (before));
        EXPECT_EQ (get (other, TreeKeys::gain), gain);
        // The older edit is now the next to be undone, so the drag neither merged with it nor used
        // it up.
        EXPECT_EQ (undo.getUndoDescription(), "Set Gain");

        // Besides testing the redo, this puts the objects where the next case expects them.
        ASSERT_TRUE (undo.redo());
        EXPECT_TRUE (composition.getTree().isEquivalentTo (after));
    }

    // A press and release on an object, or on a Path's point, moves nothing and adds no step.
    undo.clearUndoHistory();
    click (screenOf ((float) get (a, TreeKeys::posX), (float) get (a, TreeKeys::posY), (float) get (a, TreeKeys::posZ)));
    canvas.selectionManager.selectOnly (uuidOf (path));
    const auto point = path.getChild (1);
    click (screenOf ((float) get (point, TreeKeys::posX), (float) get (point, TreeKeys::posY), 0.5f));
    // The click did reach the point, since it became the selected one; selecting is simply not an
    // edit that can be undone.
    EXPECT_EQ (canvas.selectionManager.getSelectedPathPoint(), 1);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (CanvasFixture, RubberBandSelectsOnlyPastItsThreshold)
{
    // A band size in pixels and whether it selects. One side of 4 is enough, whichever it is,
    // while 3 by 3 stays below the threshold on both.
    struct BandCase
    {
        float width, height;
        bool selects;
    };

    // Zoomed far out, a band a few pixels wide can surround a centre without
    // its press landing on the body.
    for (int i = 0; i < 11; ++i)
        canvas.zoomOut();

    // The object and the Path differ in depth only, which the front view does not show, so one
    // small band can surround both centres.
    const auto target = addObject (0, 0.5f, 0.5f, 1.0f);
    const auto path = addPath ({ { 0.5f, 0.5f, 0.5f } });
    const auto centre = screenOf (0.5f, 0.5f, 1.0f);

    for (const auto& c : { BandCase{ 3.0f, 3.0f, false }, BandCase{ 4.0f, 1.0f, true }, BandCase{ 1.0f, 4.0f, true } })
    {
        // An id that belongs to no object here; it only makes the selection non-empty, so that the
        // clearing by the press can be seen.
        canvas.selectionManager.selectOnly ("someone-else");
        // Half the band lies on each side of the centre: one of 4 by 1 starts 2 pixels left of it
        // and half a pixel above.
        const auto topLeft = centre - juce::Point<float> (c.width, c.height) * 0.5f;
        press (topLeft);
        EXPECT_TRUE (selected().isEmpty()) << "a press on empty space clears the selection";
        dragTo (topLeft + juce::Point<float> (c.width, c.height));
        release (topLeft + juce::Point<float> (c.width, c.height));
        EXPECT_FALSE (canvas.selectionManager.isRubberBandActive());

        if (c.selects)
            EXPECT_EQ (selected().size(), 2) << "the object and the Path, by its own position";
        else
            EXPECT_TRUE (selected().isEmpty()) << c.width << " x " << c.height;
    }

    // A band dragged up and to the left with shift adds to the selection.
    const auto other = addObject (0, 0.1f, 0.1f, 0.0f);
    canvas.selectionManager.selectOnly (uuidOf (other));
    // From the lower right to the upper left, so the band's raw width and height are negative. The
    // object at 0.1, 0.1 lies outside it and stays selected only through shift: one kept and two
    // caught make three.
    press (screenOf (0.6f, 0.4f, 0.0f), shift);
    dragTo (screenOf (0.4f, 0.6f, 0.0f), shift);
    release (screenOf (0.4f, 0.6f, 0.0f), shift);
    EXPECT_EQ (selected().size(), 3);
    EXPECT_TRUE (canvas.selectionManager.isSelected (uuidOf (target)));
    EXPECT_TRUE (canvas.selectionManager.isSelected (uuidOf (path)));
}

TEST_F (CanvasFixture, PathPointsNeedASecondClickToBeDragged)
{
    auto path = addPath ({ { 0.2f, 0.2f, 0.5f }, { 0.8f, 0.8f, 0.5f } });
    const auto point = screenOf (0.8f, 0.8f, 0.5f);

    // The first click selects the Path without a point and moves nothing.
    drag (point, { point + juce::Point<float> (-30.0f, 0.0f) });
    EXPECT_EQ (selected(), juce::StringArray (uuidOf (path)));
    EXPECT_EQ (canvas.selectionManager.getSelectedPathPoint(), -1);
    // The point was stored from a float. 0.8f widened to double is not the double 0.8, so the
    // exact comparison needs the float.
    EXPECT_DOUBLE_EQ (get (path.getChild (1), TreeKeys::posX), 0.8f);

    // The second selects the point and drags it, clamped to the cube.
    drag (point, { point + juce::Point<float> (5000.0f, 0.0f) });
    EXPECT_EQ (canvas.selectionManager.getSelectedPathPoint(), 1);
    // 5000 pixels is far beyond the right edge, so X stops at exactly 1. The pointer did not move
    // vertically, so Y keeps its 0.8.
    EXPECT_DOUBLE_EQ (get (path.getChild (1), TreeKeys::posX), 1.0);
    EXPECT_NEAR (get (path.getChild (1), TreeKeys::posY), 0.8, 1.0e-6);
    EXPECT_EQ (undo.getUndoDescription(), "Move Path Point");

    // A click on the line selects the Path and drops the point.
    click (screenOf (0.6f, 0.5f, 0.5f));
    // The line now runs from 0.2, 0.2 to 1.0, 0.8. Its middle is 0.6, 0.5, the place clicked, far
    // from both points.
    EXPECT_EQ (canvas.selectionManager.getSelectedPathPoint(), -1);
    EXPECT_EQ (selected(), juce::StringArray (uuidOf (path)));
}

TEST_F (CanvasFixture, DoubleClickOnEmptySpaceAddsAPointToTheSelectedPath)
{
    // The two presses of a double click each clear the selection first; the
    // Path they deselected still gets the point.
    auto path = addPath ({ { 0.2f, 0.2f, 0.5f } });
    canvas.selectionManager.selectOnly (uuidOf (path));

    doubleClick (screenOf (0.7f, 0.3f, 0.5f));
    ASSERT_EQ (PathPoints::count (path), 2);
    const auto added = path.getChild (1);
    // The new point is numbered after the existing one, which has index 0.
    EXPECT_EQ ((int) added[TreeKeys::pathPointIndex], 1);
    EXPECT_NEAR (get (added, TreeKeys::posX), 0.7, 1.0e-4);
    EXPECT_NEAR (get (added, TreeKeys::posY), 0.3, 1.0e-4);
    // The front view gives no depth, so the point is put in the middle of the range.
    EXPECT_DOUBLE_EQ (get (added, TreeKeys::posZ), 0.5);
    EXPECT_EQ (selected(), juce::StringArray (uuidOf (path)));
    EXPECT_EQ (canvas.selectionManager.getSelectedPathPoint(), 1);
    EXPECT_EQ (undo.getUndoDescription(), "Add Path Point");

    // In the isometric view the floor position gives X and Z, height 0.5.
    canvas.toggleViewMode();
    canvas.selectionManager.selectOnly (uuidOf (path));
    doubleClick (screenOf (0.6f, 0.0f, 0.9f));
    ASSERT_EQ (PathPoints::count (path), 3);
    EXPECT_NEAR (get (path.getChild (2), TreeKeys::posX), 0.6, 1.0e-4);
    EXPECT_NEAR (get (path.getChild (2), TreeKeys::posZ), 0.9, 1.0e-4);
    EXPECT_DOUBLE_EQ (get (path.getChild (2), TreeKeys::posY), 0.5);

    // Each double click is a step of its own: only the third point goes.
    undo.undo();
    EXPECT_EQ (PathPoints::count (path), 2);
}

TEST_F (CanvasFixture, DoubleClickAddsNothingWithoutASelectedPath)
{
    auto path = addPath ({ { 0.2f, 0.2f, 0.5f } });
    const auto looper = addObject (0, 0.9f, 0.9f, 0.5f);

    // Another kind of object is primary.
    canvas.selectionManager.selectOnly (uuidOf (looper));
    // The looper at 0.9, 0.9 is well away from the double click, so this is empty space and only
    // the kind of the selected object stands in the way.
    doubleClick (screenOf (0.5f, 0.5f, 0.5f));

    // The Path was deselected by an earlier, separate click.
    canvas.selectionManager.selectOnly (uuidOf (path));
    click (screenOf (0.6f, 0.6f, 0.5f));
    // The selection is already empty when this double click begins. A Path is remembered only if
    // the presses of the same double click deselected it.
    doubleClick (screenOf (0.5f, 0.5f, 0.5f));

    EXPECT_EQ (PathPoints::count (path), 1);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (CanvasFixture, RightClickAddsTheChosenKindAtTheClick)
{
    // An object right under the click, where a left press would select it.
    const auto over = addObject (0, 0.25f, 0.75f, 0.0f);
    const auto at = screenOf (0.25f, 0.75f, 0.0f);

    canvas.mouseDown (mouse (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_TRUE (selected().isEmpty()) << "the right button never selects";
    ASSERT_TRUE (answerMenu (SpatialCanvas::addStepSequencer));

    ASSERT_EQ (objects().getNumChildren(), 2);
    const auto added = objects().getChild (1);
    EXPECT_EQ (added[TreeKeys::name].toString(), "Step Seq");
    EXPECT_EQ ((int) added[TreeKeys::type], (int) ObjectType::StepSequencer);
    EXPECT_NEAR (get (added, TreeKeys::posX), 0.25, 1.0e-4);
    EXPECT_NEAR (get (added, TreeKeys::posY), 0.75, 1.0e-4);
    EXPECT_EQ (selected(), juce::StringArray (uuidOf (added)));
    EXPECT_EQ (undo.getUndoDescription(), "Add Object");
    // The new object at the same place is a separate one with an id of its own.
    EXPECT_NE (uuidOf (added), uuidOf (over));

    // A Path comes with its first point; in the isometric view at height 0.5.
    canvas.toggleViewMode();
    canvas.mouseDown (mouse (screenOf (0.3f, 0.0f, 0.6f), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_TRUE (answerMenu (SpatialCanvas::addPath));
    const auto path = objects().getChild (2);
    EXPECT_EQ (path[TreeKeys::name].toString(), "Path");
    ASSERT_EQ (PathPoints::count (path), 1);
    EXPECT_NEAR (get (path.getChild (0), TreeKeys::posX), 0.3, 1.0e-4);
    EXPECT_NEAR (get (path.getChild (0), TreeKeys::posZ), 0.6, 1.0e-4);
    EXPECT_DOUBLE_EQ (get (path.getChild (0), TreeKeys::posY), 0.5);
    // The Path has a position of its own, set from the click like that of its first point.
    EXPECT_NEAR (get (path, TreeKeys::posZ), 0.6, 1.0e-4);

    // Dismissing the menu adds nothing; one undo removes one added object.
    canvas.mouseDown (mouse (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    // 0 is what a JUCE popup menu returns when it is closed without a choice.
    ASSERT_TRUE (answerMenu (0));
    EXPECT_EQ (objects().getNumChildren(), 3);
    // The dismissed menu left no step behind, so this takes back the Path, its first point
    // included.
    undo.undo();
    EXPECT_EQ (objects().getNumChildren(), 2);
}

TEST_F (CanvasFixture, DeleteRemovesTheSelectionInOneUndoStep)
{
    // Nothing selected: nothing changes and no transaction begins.
    addObject (0, 0.1f, 0.1f, 0.0f);
    // The key counts as handled even with nothing to delete.
    EXPECT_TRUE (canvas.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ (objects().getNumChildren(), 1);

    const auto a = addObject (0, 0.3f, 0.3f, 0.0f);
    const auto b = addObject (2, 0.6f, 0.6f, 0.0f);
    canvas.selectionManager.setSelection ({ uuidOf (a), uuidOf (b) });

    // Notes how many objects the document holds at the moment the selection changes, which shows
    // whether the deletion came before or after.
    struct SelectionWatcher : SelectionManager::Listener
    {
        CanvasFixture& fixture;
        // Stays at -1 if no notification arrives, which no real count can equal.
        int childrenWhenTold = -1;
        explicit SelectionWatcher (CanvasFixture& f)
            : fixture (f)
        {
        }
        void selectionChanged() override { childrenWhenTold = fixture.objects().getNumChildren(); }
    } watcher (*this);
    // Added after the selection is made, so that only the change caused by the key is noted.
    canvas.selectionManager.addListener (&watcher);

    EXPECT_TRUE (canvas.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    // The watcher is a local object, so it is taken off the list before it goes out of scope.
    canvas.selectionManager.removeListener (&watcher);

    EXPECT_EQ (watcher.childrenWhenTold, 3) << "listeners hear of the empty selection first";
    EXPECT_EQ (objects().getNumChildren(), 1);
    EXPECT_EQ (undo.getUndoDescription(), "Delete Objects");
    // A key the canvas has no use for is reported as not handled, leaving it to others.
    EXPECT_FALSE (canvas.keyPressed (juce::KeyPress ('a')));

    undo.undo();
    // Both objects return with one undo, and no second step is left.
    EXPECT_EQ (objects().getNumChildren(), 3);
    EXPECT_FALSE (undo.canUndo());
}

//==============================================================================
// Drops: audio files become loopers, a session folder is opened, and nothing
// else does anything.
class CanvasDropTest : public CanvasFixture
{
public:
    CanvasDropTest()
    {
        wavA = writeWav (temp / "kick.wav");
        // The capital extension checks that case does not matter in recognising audio files.
        wavB = writeWav (temp / "Snare.WAV");
    }

    // Writes 100 samples of mono silence at 16 bits. A real, readable file is needed, since a name
    // alone does not make a drop acceptable.
    static juce::File writeWav (const juce::File& file)
    {
        juce::WavAudioFormat format;
        // The writer takes over the stream. Both are destroyed on return, which completes the WAV
        // header and closes the file before the caller uses it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 100);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 100);
        return file;
    }

    TempFolder temp;
    juce::File wavA, wavB;
};

TEST_F (CanvasDropTest, EachDroppedAudioFileIsALooperAndAnUndoStep)
{
    const auto at = screenOf (0.3f, 0.7f, 0.0f);
    // The text file sits between the two audio files, so skipping it must not end the loop over
    // the rest.
    const juce::StringArray files{ wavA.getFullPathName(), (temp / "notes.txt").getFullPathName(), wavB.getFullPathName() };
    EXPECT_TRUE (canvas.isInterestedInFileDrag (files));

    canvas.filesDropped (files, (int) at.x, (int) at.y);

    ASSERT_EQ (objects().getNumChildren(), 2);
    const auto first = objects().getChild (0);
    const auto second = objects().getChild (1);
    EXPECT_EQ (first[TreeKeys::name].toString(), "kick");
    EXPECT_EQ (second[TreeKeys::name].toString(), "Snare");
    EXPECT_EQ (second[TreeKeys::audioFile].toString(), wavB.getFullPathName());
    EXPECT_EQ ((int) second[TreeKeys::type], (int) ObjectType::WaveLooper);
    EXPECT_DOUBLE_EQ (get (first, TreeKeys::posX), get (second, TreeKeys::posX));
    // A drop comes in whole pixels, so the position is less exact than after a mouse event and the
    // tolerance is wider.
    EXPECT_NEAR (get (second, TreeKeys::posY), 0.7, 0.002);
    // The objects are selected as they are added, leaving the last one selected.
    EXPECT_EQ (selected(), juce::StringArray (uuidOf (second)));

    EXPECT_EQ (undo.getUndoDescription(), "Drop Audio File");
    undo.undo();
    EXPECT_EQ (objects().getNumChildren(), 1);
    undo.undo();
    EXPECT_EQ (objects().getNumChildren(), 0);
}

TEST_F (CanvasDropTest, FoldersPipesAndDevicesDoNothing)
{
    auto plainFolder = temp / "Samples";
    plainFolder.createDirectory();
    writeWav (plainFolder.getChildFile ("inside.wav"));
    // A folder named like an audio file: the extension alone must not decide.
    auto disguisedFolder = temp / "folder.wav";
    disguisedFolder.createDirectory();
    const auto fifo = temp / "stream.wav";
    // Opening a pipe for reading blocks until something writes to it, so a canvas that tried to
    // read this one would hang the test.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Nothing exists at this path, and the session ending is not at the end of the name.
    const auto notASession = temp / "fake.kivren.wav";

    for (const auto& path : { plainFolder, disguisedFolder, fifo, juce::File ("/dev/zero"), notASession })
    {
        const juce::StringArray files{ path.getFullPathName() };
        EXPECT_FALSE (canvas.isInterestedInFileDrag (files)) << path.getFullPathName();
        // Dropped in spite of the refusal above, because filesDropped has to turn such paths away
        // by itself.
        canvas.filesDropped (files, 100, 100);
    }

    EXPECT_EQ (objects().getNumChildren(), 0);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (CanvasDropTest, ADroppedSessionFolderOpensItAfterTheUnsavedChangesQuestion)
{
    // A saved session with one object.
    RecordingSessionEngine engine;
    // Shared with the dialogs, which the session manager owns, so the test can still see what was
    // asked and give the answer.
    auto script = std::make_shared<ScriptedSessionDialogs::Script>();
    SessionManager sessions (composition, engine, nullptr, std::make_unique<ScriptedSessionDialogs> (script));
    // This canvas is given the session manager, and it shows the fixture's own composition, so
    // objects() sees what the drop does.
    SpatialCanvas dropTarget (composition, nullptr, &sessions);
    dropTarget.setSize (1280, 720);

    addObject (1, 0.5f, 0.5f, 0.5f, "Saved");
    const auto folder = temp / "Song.kivren";
    bool saved = false;
    sessions.saveSessionTo (folder, [&] (bool ok) { saved = ok; });
    // The callback must already have run here, as the test does not wait for it.
    ASSERT_TRUE (saved);

    // Unsaved changes since.
    undo.beginNewTransaction();
    // Goes through the undo manager like an edit by the user, so that the session counts as
    // changed.
    objects().appendChild (createDefaultSpaceObject ("Unsaved", 0), &undo);
    ASSERT_TRUE (sessions.isDirty());

    // The audio file comes first in the list, yet the session folder takes precedence over it.
    const juce::StringArray files{ wavA.getFullPathName(), folder.getFullPathName() };
    EXPECT_TRUE (dropTarget.isInterestedInFileDrag (files));
    dropTarget.filesDropped (files, 100, 100);

    EXPECT_EQ (script->shown, juce::StringArray ("question"));
    // The two are the saved object and the unsaved one.
    EXPECT_EQ (objects().getNumChildren(), 2) << "nothing happens before the answer, and the audio file is not added";
    ASSERT_TRUE (script->answerQuestion (SessionDialogs::SaveChoice::dontSave));

    // Opening the folder replaced the document's contents: the unsaved object is gone and the
    // saved one was read back from disk.
    ASSERT_EQ (objects().getNumChildren(), 1);
    EXPECT_EQ (objects().getChild (0)[TreeKeys::name].toString(), "Saved");
}
