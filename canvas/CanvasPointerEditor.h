#pragma once

#include "canvas/CanvasDragStep.h"
#include "canvas/CanvasPathRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SpatialCanvas;

// What the mouse does on the canvas: a press selects an object or a Path (or
// a path point) and starts dragging it, or starts a rubber band on empty
// space; a double click on empty space adds a point to the selected Path.
// It keeps only the state of the drag under way; the document, the selection
// and the view are the canvas's.
class CanvasPointerEditor
{
public:
    static constexpr const char* moveObjectsStep = "Move Objects";
    static constexpr const char* movePathPointStep = "Move Path Point";

    explicit CanvasPointerEditor (SpatialCanvas& canvasToEdit)
        : canvas (canvasToEdit)
    {
    }

    void mouseDown (const juce::MouseEvent& e);
    void mouseDrag (const juce::MouseEvent& e);
    // An object or a Path's point is being dragged.
    bool isDragging() const noexcept { return objectDragActive || pointDragActive; }
    void mouseUp (const juce::MouseEvent& e);
    void mouseDoubleClick (const juce::MouseEvent& e);

private:
    // The dragged nodes are held from the press on, so that each mouse event
    // writes them without looking them up among all objects.
    struct GroupStart
    {
        juce::ValueTree node;
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    void beginObjectDrag (const juce::ValueTree& objects, const juce::String& uuid, juce::Point<float> mouse, bool shift);
    void appendPathPoint (juce::ValueTree path, juce::Point<float> mouse);
    // A press on a Path's point selects the Path (unless it is already selected) and that point.
    void selectPathPoint (const CanvasPathRenderer::PathHit& hit);
    void endDrags();

    static bool isPathObject (const juce::ValueTree& object);
    // Whether a held node still lies in the current Space (an undo or a
    // deletion during the drag may have taken it out).
    bool isShown (const juce::ValueTree& object) const;

    SpatialCanvas& canvas;

    // Object drag.
    bool objectDragActive = false;
    juce::ValueTree dragNode;
    juce::Point<float> dragGrab;
    float dragStartX = 0.0f, dragStartSecond = 0.0f;
    bool holdX = false;
    std::vector<GroupStart> groupStarts;

    // Path-point drag.
    bool pointDragActive = false;
    juce::ValueTree pointDragNode;
    juce::Point<float> pointDragGrab;

    // The first click of a double click on empty space clears the selection;
    // the Path it deselected is remembered so the double click can still add
    // a point to it.
    juce::String pathDeselectedByClick;

    // Each drag is one undo step, added when the mouse is released.
    CanvasDragStep dragStep;

    // A rubber band no larger than this, in pixels, is taken for a click.
    static constexpr float rubberBandThreshold = 3.0f;

    JUCE_DECLARE_NON_COPYABLE (CanvasPointerEditor)
};
