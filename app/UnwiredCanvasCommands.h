#pragma once

#include "app/CanvasCommands.h"

// The canvas commands while the window shows a stand-in for the canvas: they
// do nothing. The canvas implements CanvasCommands itself and replaces this.
class UnwiredCanvasCommands final : public CanvasCommands
{
public:
    void zoomIn() override {}
    void zoomOut() override {}
    void fitToWindow() override {}
    void setGridVisible (bool) override {}
    void deleteSelectedObjects() override {}
};
