#include "inspector/ObjectInspector.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <benchmark/benchmark.h>

namespace
{
// An object's position dragged on the canvas, one undoable edit per frame,
// with (1) and without (0) the inspector showing that object. The difference
// is what the inspector adds to each edit on the message thread; a 60 Hz
// frame is 16.7 ms.
void positionDragWithInspector (benchmark::State& state)
{
    juce::UndoManager undoManager;
    Composition composition (&undoManager);
    SelectionManager selection;
    auto object = createDefaultSpaceObject ("Dragged", (int) ObjectType::WaveLooper);
    composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
    for (int i = 0; i < 30; ++i)
        composition.getCurrentSpace()
            .getChildWithName (TreeKeys::objects)
            .appendChild (createDefaultSpaceObject ("Other", (int) ObjectType::Granular), nullptr);

    std::unique_ptr<ObjectInspector> inspector;
    if (state.range (0) != 0)
    {
        inspector = std::make_unique<ObjectInspector> (composition, selection);
        inspector->setSize (280, 800);
    }
    selection.selectOnly (object.getProperty (TreeKeys::uuid).toString());
    undoManager.beginNewTransaction ("Move Object");

    int frame = 0;
    for (auto _ : state)
    {
        const auto x = 0.5 + 0.4 * std::sin (frame++ * 0.05);
        object.setProperty (TreeKeys::posX, x, &undoManager);
        object.setProperty (TreeKeys::posY, 1.0 - x, &undoManager);
        if (inspector != nullptr)
            inspector->flushPendingRefreshes();
    }
}
} // namespace

BENCHMARK (positionDragWithInspector)->ArgNames ({ "inspector" })->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
