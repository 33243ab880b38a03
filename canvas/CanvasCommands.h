#pragma once

// What the main window's commands ask of the canvas. The canvas implements it;
// until one is shown, the main window answers these with nothing.
class CanvasCommands
{
public:
    virtual ~CanvasCommands() = default;

    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void fitToWindow() = 0;
    virtual void setGridVisible (bool shouldBeVisible) = 0;
    // Removes the selected objects as one undo step.
    virtual void deleteSelectedObjects() = 0;
};
