#include "canvas/CanvasRenderer.h"
#include "canvas/SpatialCanvas.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <benchmark/benchmark.h>

// What the canvas costs a user at 1280 x 720 with the software renderer:
// - a whole repaint in the front view (the default) and the isometric view,
//   with 200 and 1,000 objects (goals: 4 ms at 200, 16 ms at 1,000);
// - one tick of the 60 Hz timer with nothing moving, painting what it asks
//   for (goal: nothing, so a fraction of a percent of a core);
// - one step of an object drag: the position written, the tick, and the
//   paint it asks for (goal: 30 steps a second at 1,000 objects);
// - one mouse event of a drag of a tenth of the objects, as the canvas takes
//   it: the positions written and the listeners they wake (goal: no more
//   than the moved objects cost, whatever the count of the others);
// - the first paint of a new canvas, and the paint after one zoom step, each
//   with the pictures it must prepare (goal: a frame or two, 50 ms).
namespace
{
constexpr int canvasWidth = 1280, canvasHeight = 720;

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

// A canvas over a Space of `count` objects, the first one selected.
struct PaintedCanvas
{
    explicit PaintedCanvas (int count, bool isometric)
    {
        fillPaintedSpace (composition, count);
        canvas.setSize (canvasWidth, canvasHeight);
        if (isometric)
            canvas.toggleViewMode();
        if (count > 0)
            canvas.selectionManager.selectOnly (firstUuid());
    }

    juce::String firstUuid() const
    {
        return composition.getCurrentSpace().getChildWithName (TreeKeys::objects).getChild (0)[TreeKeys::uuid].toString();
    }

    void paintAll()
    {
        juce::Graphics g (image);
        canvas.paintEntireComponent (g, false);
    }

    // What one timer tick costs: the check, and the paint of what it asks for.
    void tick()
    {
        const auto area = canvas.updateFrame();
        if (area.isEmpty())
            return;

        juce::Graphics g (image);
        g.reduceClipRegion (area);
        canvas.paintEntireComponent (g, false);
    }

    juce::UndoManager undo;
    Composition composition{ &undo };
    SpatialCanvas canvas{ composition, nullptr, nullptr };
    juce::Image image{ juce::Image::RGB, canvasWidth, canvasHeight, true, juce::SoftwareImageType() };
};

void addPerObject (benchmark::State& state, int count)
{
    state.counters["objects"] = count;
    if (count > 0)
        state.counters["per object"] = benchmark::Counter ((double) count * (double) state.iterations(),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CanvasPaint (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    PaintedCanvas painted (count, state.range (1) != 0);
    // The first paint draws the pictures the canvas keeps; the user sees the ones after it.
    painted.paintAll();

    for (auto _ : state)
    {
        painted.paintAll();
        benchmark::ClobberMemory();
    }

    state.SetLabel (state.range (1) != 0 ? "isometric" : "front");
    addPerObject (state, count);
}

void BM_CanvasIdleTick (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    PaintedCanvas painted (count, false);
    painted.paintAll();
    painted.tick();

    for (auto _ : state)
    {
        painted.tick();
        benchmark::ClobberMemory();
    }

    addPerObject (state, count);
}

void BM_CanvasDragStep (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    PaintedCanvas painted (count, false);
    const auto uuid = painted.firstUuid();
    painted.paintAll();
    painted.tick();
    float x = 0.2f;

    for (auto _ : state)
    {
        x = x > 0.8f ? 0.2f : x + 0.01f;
        painted.canvas.setObjectPosition2D (uuid, x, 0.5f);
        painted.tick();
        benchmark::ClobberMemory();
    }

    addPerObject (state, count);
}

void BM_CanvasGroupDragEvent (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    PaintedCanvas painted (count, false);
    painted.paintAll();
    painted.tick();

    auto& canvas = painted.canvas;
    const auto objects = painted.composition.getCurrentSpace().getChildWithName (TreeKeys::objects);
    const auto event = [&canvas] (juce::Point<float> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &canvas, &canvas, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    };

    // A press on a sound object that no Path's line covers.
    juce::Point<float> at;
    juce::String pressed;
    for (const auto& object : objects)
    {
        if (CanvasRenderer::isPath (object))
            continue;

        at = canvas.getCamera().planeToScreen (CanvasRenderer::project (
            { (float) (double) object[TreeKeys::posX], (float) (double) object[TreeKeys::posY], 0.5f }, canvas.getViewMode()));
        canvas.mouseDown (event (at));
        canvas.mouseUp (event (at));
        pressed = canvas.selectionManager.getPrimary();
        if (pressed.isNotEmpty() && !CanvasRenderer::isPath (objects.getChildWithProperty (TreeKeys::uuid, pressed)))
            break;
    }

    // It is pressed again with every tenth sound object selected too.
    juce::StringArray group{ pressed };
    for (int i = 0; i < count; i += 10)
        if (!CanvasRenderer::isPath (objects.getChild (i)))
            group.addIfNotAlreadyThere (objects.getChild (i)[TreeKeys::uuid].toString());
    canvas.selectionManager.setSelection (group);
    canvas.mouseDown (event (at));

    const auto member = objects.getChildWithProperty (TreeKeys::uuid, group[group.size() - 1]);
    const auto before = (double) member[TreeKeys::posX];
    int step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 20;
        canvas.mouseDrag (event (at + juce::Point<float> ((float) step + 1.0f, 0.0f)));
        benchmark::ClobberMemory();
    }

    const auto moved = (double) member[TreeKeys::posX] != before;
    canvas.mouseUp (event (at));
    if (!moved)
        state.SkipWithError ("the drag moved no member of the group");
    state.counters["moved"] = group.size();
    addPerObject (state, count);
}

void BM_CanvasFirstPaint (benchmark::State& state)
{
    const auto count = (int) state.range (0);

    for (auto _ : state)
    {
        PaintedCanvas painted (count, false);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        painted.paintAll();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    }

    addPerObject (state, count);
}

void BM_CanvasZoomStep (benchmark::State& state)
{
    const auto count = (int) state.range (0);

    for (auto _ : state)
    {
        PaintedCanvas painted (count, false);
        painted.paintAll();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        painted.canvas.zoomIn();
        painted.paintAll();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    }

    addPerObject (state, count);
}
} // namespace

BENCHMARK (BM_CanvasFirstPaint)->Arg (200)->Arg (1000)->UseManualTime()->Iterations (10)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CanvasZoomStep)->Arg (200)->Arg (1000)->UseManualTime()->Iterations (10)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CanvasPaint)->ArgsProduct ({ { 0, 200, 1000 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CanvasIdleTick)->Arg (1000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CanvasDragStep)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CanvasGroupDragEvent)->Arg (200)->Arg (1000)->Unit (benchmark::kMicrosecond);
