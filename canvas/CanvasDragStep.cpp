/*
 * Compares node positions before and after a drag and turns the differences into one undoable
 * action. begin takes the snapshot and opens the transaction, and end closes the drag. Undo and
 * redo both go through restore.
 */
#include "canvas/CanvasDragStep.h"

#include "model/TreeKeys.h"

namespace
{
const std::array<const juce::Identifier*, 3> positionKeys{ &TreeKeys::posX, &TreeKeys::posY, &TreeKeys::posZ };

// The nodes a drag moved, where they were before it and where it left them.
class DragMove final : public juce::UndoableAction
{
public:
    struct Moved
    {
        // A ValueTree refers to shared data, so the action changes the document's own node and
        // keeps it alive.
        juce::ValueTree node;
        CanvasDragStep::Position before, after;
    };

    explicit DragMove (std::vector<Moved> movedNodes)
        : moved (std::move (movedNodes))
    {
    }

    // The first perform finds the nodes where the drag left them and changes nothing.
    bool perform() override
    {
        for (auto& m : moved)
            CanvasDragStep::restore (m.node, m.after);
        return true;
    }

    bool undo() override
    {
        for (auto& m : moved)
            CanvasDragStep::restore (m.node, m.before);
        return true;
    }

    int getSizeInUnits() override { return (int) (moved.size() * sizeof (Moved)); }

private:
    std::vector<Moved> moved;
};
} // namespace

CanvasDragStep::Position CanvasDragStep::positionOf (const juce::ValueTree& node)
{
    Position position;
    // An absent property leaves its slot empty, which differs from a stored 0.
    for (size_t i = 0; i < positionKeys.size(); ++i)
        if (const auto* value = node.getPropertyPointer (*positionKeys[i]))
            position[i] = *value;
    return position;
}

void CanvasDragStep::restore (juce::ValueTree node, const Position& position)
{
    for (size_t i = 0; i < positionKeys.size(); ++i)
    {
        // No undo manager is passed, because this runs inside an action that the undo manager
        // itself performs.
        if (position[i].has_value())
            node.setProperty (*positionKeys[i], *position[i], nullptr);
        else
            node.removeProperty (*positionKeys[i], nullptr);
    }
}

void CanvasDragStep::begin (juce::UndoManager* undoManager, const juce::String& name, const std::vector<juce::ValueTree>& nodes)
{
    undo = undoManager;
    starts.clear();
    for (const auto& node : nodes)
        starts.push_back ({ node, positionOf (node) });

    if (undo != nullptr)
        undo->beginNewTransaction (name);
}

void CanvasDragStep::end()
{
    std::vector<DragMove::Moved> moved;
    for (auto& start : starts)
    {
        auto now = positionOf (start.node);
        // A node dragged away and back to its exact start counts as unmoved.
        if (now != start.position)
            moved.push_back ({ start.node, start.position, std::move (now) });
    }
    starts.clear();

    // The undo manager takes ownership of the action and performs it at once.
    if (undo != nullptr && !moved.empty())
        undo->perform (new DragMove (std::move (moved)));
    undo = nullptr;
}
