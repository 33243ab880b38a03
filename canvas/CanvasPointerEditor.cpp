/*
 * Turns mouse events into selection changes, drags and new path points. mouseDown looks for a path
 * point, then a path line, then an object, then empty space, and starts at most one gesture: a
 * point drag, an object drag or a rubber band. mouseDrag follows the active gesture and mouseUp
 * ends it. Positions and grab offsets stored at the press are the base for each drag event, and
 * dragStep brackets the changes that a drag makes to the tree.
 */
#include "canvas/CanvasPointerEditor.h"

#include "canvas/CanvasPathRenderer.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/SpatialCanvas.h"
#include "model/Composition.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

bool CanvasPointerEditor::isPathObject (const juce::ValueTree& object)
{
    return (int) object[TreeKeys::type] == (int) ObjectType::Path;
}

// A removed node stays valid while something refers to it, so its parent is what tells whether it
// is still among the objects on show.
bool CanvasPointerEditor::isShown (const juce::ValueTree& object) const
{
    return object.isValid() && object.getParent() == canvas.getObjects();
}

void CanvasPointerEditor::mouseDown (const juce::MouseEvent& e)
{
    if (canvas.isShowing())
        canvas.grabKeyboardFocus();

    if (e.mods.isPopupMenu())
    {
        canvas.showAddMenu (e.position);
        return;
    }

    auto objects = canvas.getObjects();
    if (!objects.isValid())
        return;

    const auto shift = e.mods.isShiftDown();
    const auto plane = canvas.toPlane (e.position);
    const auto world = canvas.unproject (e.position);
    // Leaves nothing of an earlier drag behind, whatever this press turns out to hit.
    endDrags();

    // The second press of a double click comes through here before mouseDoubleClick, so the Path
    // remembered by the first press must survive it.
    if (e.getNumberOfClicks() < 2)
        pathDeselectedByClick = {};

    const auto pathHit =
        CanvasPathRenderer::hitTestPaths (plane, canvas.camera, objects, canvas.viewMode, canvas.selectionManager);

    if (pathHit.uuid.isNotEmpty() && pathHit.point >= 0)
    {
        selectPathPoint (pathHit);

        const auto point = PathPoints::inOrder (SpatialCanvas::findObject (objects, pathHit.uuid))[pathHit.point];
        pointDragActive = true;
        pointDragNode = point;
        // The offset from the point to the pointer. A point at 0.50 grabbed at 0.52 keeps an
        // offset of 0.02, so it does not jump when the drag begins.
        pointDragGrab = point.isValid() ? juce::Point<float> (world.x - (float) (double) point[TreeKeys::posX],
                                                              world.y - (float) (double) point[canvas.secondKey()])
                                        : juce::Point<float>();
        // The drag writes the point's position without an undo manager, so dragStep is given the
        // manager and the node before the first change.
        dragStep.begin (canvas.composition.getUndoManager(), movePathPointStep, { point });
        return;
    }

    if (pathHit.uuid.isNotEmpty())
    {
        if (shift)
            canvas.selectionManager.toggle (pathHit.uuid);
        else
            canvas.selectionManager.selectOnly (pathHit.uuid);

        // A press on the line means the whole Path, so no single point stays selected. It starts
        // no drag.
        canvas.selectionManager.clearSelectedPathPoint();
        return;
    }

    const auto objectHit = CanvasRenderer::hitTestObjects (plane, canvas.camera, objects, canvas.viewMode, canvas.engine,
                                                           &canvas.changes.getShown());

    if (objectHit.isNotEmpty())
    {
        // Pressing an object that is already selected leaves the selection alone, so a group can
        // be dragged by one of its members.
        if (shift)
            canvas.selectionManager.toggle (objectHit);
        else if (!canvas.selectionManager.isSelected (objectHit))
            canvas.selectionManager.selectOnly (objectHit);

        beginObjectDrag (objects, objectHit, e.position, shift);
        return;
    }

    if (!shift)
    {
        // The primary has to be read before the selection is cleared. A double click on empty
        // space deselects the Path with its first press and needs it back to append a point.
        const auto primary = SpatialCanvas::findObject (objects, canvas.selectionManager.getPrimary());
        if (primary.isValid() && isPathObject (primary))
            pathDeselectedByClick = primary[TreeKeys::uuid].toString();

        canvas.selectionManager.clear();
    }

    canvas.selectionManager.beginRubberBand (e.position);
}

void CanvasPointerEditor::beginObjectDrag (const juce::ValueTree& objects, const juce::String& uuid, juce::Point<float> mouse,
                                           bool shift)
{
    const auto object = SpatialCanvas::findObject (objects, uuid);
    const auto world = canvas.unproject (mouse);

    dragStartX = (float) (double) object[TreeKeys::posX];
    dragStartSecond = (float) (double) object[canvas.secondKey()];
    dragGrab = { world.x - dragStartX, world.y - dragStartSecond };

    groupStarts.clear();
    std::vector<juce::ValueTree> moved{ object };

    // A group moves together only if the pressed object belongs to it. One that a shift press has
    // just toggled out is dragged alone.
    if (canvas.selectionManager.isSelected (uuid) && canvas.selectionManager.getSelectedUuids().size() > 1)
    {
        moved.clear();
        for (const auto& selected : canvas.selectionManager.getSelectedUuids())
        {
            const auto member = SpatialCanvas::findObject (objects, selected);
            if (member.isValid())
            {
                // Start positions are kept for each member, the pressed object included, so every
                // drag event can work from them.
                groupStarts.push_back ({ member, (float) (double) member[TreeKeys::posX], (float) (double) member[TreeKeys::posY],
                                         (float) (double) member[TreeKeys::posZ] });
                moved.push_back (member);
            }
        }
    }
    dragStep.begin (canvas.composition.getUndoManager(), moveObjectsStep, moved);

    objectDragActive = true;
    dragNode = object;
    // Shift in the isometric view holds x, so only the second coordinate follows the pointer.
    holdX = canvas.viewMode == CanvasViewMode::Isometric && shift;
}

void CanvasPointerEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto world = canvas.unproject (e.position);

    if (pointDragActive)
    {
        // The point or its whole Path may leave the tree during the drag; the drag then does
        // nothing.
        if (pointDragNode.isValid() && isShown (pointDragNode.getParent()))
        {
            auto point = pointDragNode;
            point.setProperty (TreeKeys::posX, (double) SpatialCanvas::clamp01 (world.x - pointDragGrab.x), nullptr);
            point.setProperty (canvas.secondKey(), (double) SpatialCanvas::clamp01 (world.y - pointDragGrab.y), nullptr);
        }
        return;
    }

    if (objectDragActive && dragNode.isValid())
    {
        // Once set, the hold lasts until the drag ends, even if shift is released.
        if (canvas.viewMode == CanvasViewMode::Isometric && e.mods.isShiftDown())
            holdX = true;

        auto nx = SpatialCanvas::clamp01 (world.x - dragGrab.x);
        const auto nw = SpatialCanvas::clamp01 (world.y - dragGrab.y);

        if (holdX)
            nx = dragStartX;

        if (groupStarts.empty())
        {
            if (isShown (dragNode))
                canvas.setObjectPosition2D (dragNode, nx, nw);
            return;
        }

        const auto objects = canvas.getObjects();
        for (const auto& start : groupStarts)
        {
            // A member that has left the shown objects is skipped while the others keep moving.
            if (start.node.getParent() != objects)
                continue;

            // Adds the dragged object's total movement to the member's start. If it goes from 0.40
            // to 0.50, a member from 0.95 stops at 1, and it returns to 0.95 when the pointer
            // comes back, so spacing lost at an edge is regained.
            const auto x = holdX ? start.x : SpatialCanvas::clamp01 (start.x + nx - dragStartX);
            // Picks the start value of the same coordinate that secondKey names in this view.
            const auto second = canvas.viewMode == CanvasViewMode::Front ? start.y : start.z;
            canvas.setObjectPosition2D (start.node, x, SpatialCanvas::clamp01 (second + nw - dragStartSecond));
        }
        return;
    }

    if (canvas.selectionManager.isRubberBandActive())
    {
        canvas.selectionManager.updateRubberBand (e.position);
        canvas.repaint();
    }
}

void CanvasPointerEditor::mouseUp (const juce::MouseEvent& e)
{
    endDrags();

    if (!canvas.selectionManager.isRubberBandActive())
        return;

    // Read while the band is still active, before endRubberBand.
    const auto band = canvas.selectionManager.getRubberBandRect();
    canvas.selectionManager.endRubberBand();
    canvas.repaint();

    // Only a band small in both directions counts as a click; a long thin one still selects.
    if (band.getWidth() <= rubberBandThreshold && band.getHeight() <= rubberBandThreshold)
        return;

    const auto inside = canvas.getObjectsInRect (band);
    // An empty band changes nothing more: without shift the press has already cleared the
    // selection, and with shift it is kept.
    if (inside.isEmpty())
        return;

    if (e.mods.isShiftDown())
        canvas.selectionManager.addAll (inside);
    else
        canvas.selectionManager.setSelection (inside);
}

// Runs on presses as well as releases, so it is also called with no drag in progress.
void CanvasPointerEditor::endDrags()
{
    dragStep.end();
    objectDragActive = false;
    dragNode = {};
    groupStarts.clear();
    holdX = false;
    pointDragActive = false;
    pointDragNode = {};
}

void CanvasPointerEditor::selectPathPoint (const CanvasPathRenderer::PathHit& hit)
{
    // A Path already selected keeps the rest of the selection.
    if (!canvas.selectionManager.isSelected (hit.uuid))
        canvas.selectionManager.selectOnly (hit.uuid);

    canvas.selectionManager.setSelectedPathPoint (hit.point);
}

void CanvasPointerEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto objects = canvas.getObjects();
    if (!objects.isValid() || e.mods.isPopupMenu())
        return;

    const auto shift = e.mods.isShiftDown();
    const auto plane = canvas.toPlane (e.position);
    const auto objectHit = CanvasRenderer::hitTestObjects (plane, canvas.camera, objects, canvas.viewMode, canvas.engine,
                                                           &canvas.changes.getShown());
    const auto pathHit =
        CanvasPathRenderer::hitTestPaths (plane, canvas.camera, objects, canvas.viewMode, canvas.selectionManager);

    if (pathHit.uuid.isNotEmpty() && pathHit.point >= 0)
    {
        selectPathPoint (pathHit);
        return;
    }

    // Both presses have already toggled what lies on this spot, so with shift this third toggle
    // leaves the same result as one click.
    const auto selectOrToggle = [&] (const juce::String& uuid)
    {
        if (shift)
            canvas.selectionManager.toggle (uuid);
        else
            canvas.selectionManager.selectOnly (uuid);
    };

    if (pathHit.uuid.isNotEmpty())
        return selectOrToggle (pathHit.uuid);

    if (objectHit.isNotEmpty())
        return selectOrToggle (objectHit);

    auto path = SpatialCanvas::findObject (objects, canvas.selectionManager.getPrimary());

    // With nothing selected, falls back on the Path that the first press deselected and selects it
    // again. A Path that is still the primary is used as it is.
    if (!path.isValid() && canvas.selectionManager.getSelectedUuids().empty())
    {
        path = SpatialCanvas::findObject (objects, pathDeselectedByClick);
        if (path.isValid() && isPathObject (path))
            canvas.selectionManager.selectOnly (pathDeselectedByClick);
    }

    // Used up here, so a later double click cannot extend a Path left over from this one.
    pathDeselectedByClick = {};

    if (path.isValid() && isPathObject (path))
        appendPathPoint (path, e.position);
}

void CanvasPointerEditor::appendPathPoint (juce::ValueTree path, juce::Point<float> mouse)
{
    // The clamped position keeps a point added outside the Space within its bounds.
    const auto world = canvas.unprojectClamped (mouse);
    const auto front = canvas.viewMode == CanvasViewMode::Front;

    // Starts its own transaction, so one undo takes back this point and not the edit before it.
    if (auto* undo = canvas.composition.getUndoManager())
        undo->beginNewTransaction ("Add Path Point");

    // A new point is numbered above every other, so it is drawn last.
    PathPoints::append (path, world.x, front ? world.y : 0.5, front ? 0.5 : world.y, canvas.composition.getUndoManager());
    // The new point is last in drawing order: a Path that had three points now has four, and index
    // 3 is selected.
    canvas.selectionManager.setSelectedPathPoint (PathPoints::count (path) - 1);
}
