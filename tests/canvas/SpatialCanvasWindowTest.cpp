#include "CanvasFixture.h"

#include "model/ModelTypes.h"
#include "support/InProcessWindows.h"

// In a window the canvas keeps the frame it drew: the window system asking
// for an area back (a menu closed over it, a neighbour repainted, the window
// uncovered) costs a copy, not a new drawing, and the first tick after the
// first whole drawing finds nothing to draw. A big Space takes seconds to
// draw; drawing it again for nothing kept menus and Quit waiting.
namespace
{
struct CanvasWindow : CanvasFixture
{
    CanvasWindow()
    {
        juce::Random random (5);
        for (int i = 0; i < 300; ++i)
            addObject (i % 3, random.nextFloat(), random.nextFloat(), random.nextFloat(), "Object " + juce::String (i));
    }

    ~CanvasWindow() override { canvas.removeFromDesktop(); }

    // Puts the canvas in a window on the test display.
    bool show()
    {
        if (!InProcessWindows::prepare())
            return false;

        canvas.addToDesktop (0);
        canvas.setVisible (true);
        return true;
    }

    // Paints an area as the window does when the window system or a tick asks for it.
    void paintWindow (juce::Rectangle<int> area)
    {
        juce::Graphics g (window);
        g.reduceClipRegion (area);
        canvas.paintEntireComponent (g, false);
    }

    juce::Image window{ juce::Image::RGB, 1280, 720, true, juce::SoftwareImageType() };

    juce::int64 whole() const { return (juce::int64) canvas.getWidth() * canvas.getHeight(); }
};

TEST_F (CanvasWindow, DrawsAgainOnlyWhatItAskedFor)
{
    if (!show())
        GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";

    ASSERT_NE (canvas.getPeer(), nullptr);
    paintWindow (canvas.getLocalBounds());
    ASSERT_EQ (canvas.getPixelsDrawn(), whole()) << "the first paint draws the whole canvas once";

    // The tick after it: the Space is as that paint drew it.
    EXPECT_TRUE (canvas.updateFrame().isEmpty());

    // The window system asks for all of it, and for a strip, back.
    for (const auto area : { canvas.getLocalBounds(), juce::Rectangle<int> (0, 100, canvas.getWidth(), 40) })
    {
        paintWindow (area);
        EXPECT_EQ (canvas.getPixelsDrawn(), whole()) << area.toString();
    }

    // An edit draws its object's area again, and that alone.
    auto first = objects().getChild (0);
    first.setProperty (TreeKeys::posX, 0.5 + 0.4 * (double) first[TreeKeys::posX], nullptr);
    const auto edited = canvas.updateFrame();
    ASSERT_FALSE (edited.isEmpty());
    ASSERT_LT ((juce::int64) edited.getWidth() * edited.getHeight(), whole() / 2);
    paintWindow (edited);
    EXPECT_EQ (canvas.getPixelsDrawn(), whole() + (juce::int64) edited.getWidth() * edited.getHeight());

    // A change of view is drawn whole.
    canvas.zoomOut();
    paintWindow (canvas.getLocalBounds());
    EXPECT_EQ (canvas.getPixelsDrawn(), 2 * whole() + (juce::int64) edited.getWidth() * edited.getHeight());
}
} // namespace
