#include "canvas/CanvasRenderer.h"
#include "canvas/SpatialCanvas.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/InProcessWindows.h"
#include "support/MessageLoop.h"
#include "support/QuietReadouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

// A canvas in a window of its own on the test display, its ticks paced by the
// display's refreshes. A dragged object must be on the screen by the refresh
// after each mouse event, however long the canvas's paints take: a
// big Space's paint of the dragged spot may take most of a refresh, and a
// drag that showed every second or third step would look stuck to the hand.
namespace
{
// Read-outs of nothing moving whose looper view is dear to read, as a dense
// Space's paint is dear; each read of it is reported.
class DearReadouts final : public QuietReadouts
{
public:
    std::function<void()> onRead;

    bool getWaveformDisplayInfo (const juce::String&, WaveformDisplayInfo&) const override
    {
        // Stands for the cost of the many objects around the dragged one.
        juce::Thread::sleep (paintCostMs);
        if (onRead != nullptr)
            onRead();
        return false;
    }

    static constexpr int paintCostMs = 12;
};
} // namespace

TEST (SpatialCanvasOnScreen, EachDragStepIsShownAtTheNextRefreshEvenWhenPaintsAreDear)
{
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";

    juce::UndoManager undo;
    Composition composition{ &undo };
    DearReadouts engine;
    SpatialCanvas canvas{ composition, &engine, nullptr };

    auto looper = createDefaultSpaceObject ("Dragged", (int) ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::posX, 0.3, nullptr);
    looper.setProperty (TreeKeys::posY, 0.5, nullptr);
    looper.setProperty (TreeKeys::posZ, 0.5, nullptr);
    composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (looper, nullptr);

    canvas.setBounds (40, 40, 640, 400);
    canvas.addToDesktop (0);
    canvas.setVisible (true);

    int reads = 0;
    engine.onRead = [&reads] { ++reads; };
    ASSERT_TRUE (runUntil ([&] { return reads > 0; })) << "the canvas was never painted";

    const auto at = canvas.getCamera().planeToScreen (CanvasRenderer::project ({ 0.3f, 0.5f, 0.5f }, canvas.getViewMode()));
    const auto event = [&canvas] (juce::Point<float> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &canvas, &canvas, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    };
    canvas.mouseDown (event (at));

    // A step is made at a refresh and is due on the screen in that refresh,
    // or the next when the canvas's turn in it came first or its tick was not
    // due yet; the next step waits for it.
    constexpr int steps = 20;
    int refreshes = 0, madeAt = -1, made = 0;
    bool awaited = false;
    std::vector<int> refreshesToShow;

    engine.onRead = [&]
    {
        if (awaited)
        {
            refreshesToShow.push_back (refreshes - madeAt);
            awaited = false;
        }
    };

    juce::VBlankAttachment stepper (&canvas,
                                    [&]
                                    {
                                        ++refreshes;
                                        if (awaited || made == steps)
                                            return;

                                        ++made;
                                        madeAt = refreshes;
                                        awaited = true;
                                        canvas.mouseDrag (event (at + juce::Point<float> (4.0f * (float) made, 0.0f)));
                                    });

    ASSERT_TRUE (runUntil ([&] { return (int) refreshesToShow.size() == steps; }))
        << "only " << refreshesToShow.size() << " of " << steps << " steps were painted";
    canvas.mouseUp (event (at + juce::Point<float> (4.0f * (float) steps, 0.0f)));

    // A busy display server may now and then hold a paint back a refresh.
    juce::String delays;
    for (auto r : refreshesToShow)
        delays << r << " ";
    EXPECT_GE (std::count_if (refreshesToShow.begin(), refreshesToShow.end(), [] (int r) { return r <= 1; }), steps - 3)
        << "refreshes from each step to the paint that showed it: " << delays;
    EXPECT_GT ((double) looper[TreeKeys::posX], 0.3) << "the drag did not move the object";
}
