#include "canvas/SpatialCanvas.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <benchmark/benchmark.h>

// One repaint of the canvas in the isometric view at 1280 x 720 with the
// software renderer, as the program paints 60 times a second. The goal is a
// quarter of a 60 Hz frame (4.2 ms) with 200 objects; "per object" shows what
// each adds over the empty canvas of the same run.
namespace
{
void fillPaintedSpace (Composition& composition, int count)
{
    auto objects = composition.getCurrentSpace().getChildWithName (TreeKeys::objects);
    juce::Random random (7);

    for (int i = 0; i < count; ++i)
    {
        const auto type = i % 4;
        auto node = createDefaultSpaceObject ("Object " + juce::String (i), type);
        node.setProperty (TreeKeys::posX, (double) random.nextFloat(), nullptr);
        node.setProperty (TreeKeys::posY, (double) random.nextFloat(), nullptr);
        node.setProperty (TreeKeys::posZ, (double) random.nextFloat(), nullptr);
        node.setProperty (TreeKeys::gravity, i % 8 == 0 ? 0.5 : 0.0, nullptr);

        if (type == 3)
            for (int p = 0; p < 4; ++p)
                node.appendChild (PathPoints::create (p, random.nextFloat(), random.nextFloat(), random.nextFloat()), nullptr);

        objects.appendChild (node, nullptr);
    }
}

void BM_CanvasPaintIsometric (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    juce::UndoManager undo;
    Composition composition (&undo);
    fillPaintedSpace (composition, count);

    SpatialCanvas canvas (composition, nullptr, nullptr);
    canvas.setSize (1280, 720);
    canvas.toggleViewMode();
    canvas.selectionManager.selectOnly (
        composition.getCurrentSpace().getChildWithName (TreeKeys::objects).getChild (0)[TreeKeys::uuid].toString());

    juce::Image image (juce::Image::RGB, 1280, 720, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        canvas.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }

    state.counters["objects"] = count;
    if (count > 0)
        state.counters["per object"] = benchmark::Counter ((double) count * (double) state.iterations(),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_CanvasPaintIsometric)->Arg (0)->Arg (200)->Unit (benchmark::kMillisecond);
