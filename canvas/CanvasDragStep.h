#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>
#include <vector>

// Makes one drag on the canvas (of objects, or of a Path's point) one undo
// step. The drag writes positions straight into the document on every mouse
// event, without the undo manager, so that a drag costs no more per event
// than the write itself. The step is begun when the drag begins; when the
// drag ends, one action that knows where each dragged node started and
// ended is added to it, so an undo puts every node back and a redo moves
// them again. A press that moved nothing leaves no step.
class CanvasDragStep
{
public:
    CanvasDragStep() = default;

    // Notes where each node is now and begins the step.
    void begin (juce::UndoManager* undoManager, const juce::String& name, const std::vector<juce::ValueTree>& nodes);
    // Adds the move to the step when a node moved; then forgets the drag.
    void end();

    // A position property as it stood: its value, or nothing when absent.
    using Position = std::array<std::optional<juce::var>, 3>;
    static Position positionOf (const juce::ValueTree& node);
    static void restore (juce::ValueTree node, const Position& position);

private:
    struct Start
    {
        juce::ValueTree node;
        Position position;
    };

    juce::UndoManager* undo = nullptr;
    std::vector<Start> starts;

    JUCE_DECLARE_NON_COPYABLE (CanvasDragStep)
};
