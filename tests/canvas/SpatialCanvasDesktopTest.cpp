#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/TempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The canvas of the real program, driven by the real pointer and keyboard on
// the test display: an object added from the right-click menu, dragged,
// caught by a rubber band and deleted, each step seen in the window.
namespace
{
juce::String runCommand (const juce::StringArray& command) { return DesktopSession::runAndRead (command, 20000); }

juce::String canvasWindowId (const juce::String& title)
{
    // xdotool takes a regular expression: the "*" of an edited title is escaped.
    const auto pattern = "^" + title.replace ("*", "\\*") + "$";
    return DesktopSession::windowNumbers (runCommand ({ "xdotool", "search", "--name", pattern }))[0];
}

template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = DesktopSession::stepTimeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (100);
    }
    return true;
}

// A sound object's body is drawn in a saturated colour; the canvas, its grid
// and its background are grey.
bool looksLikeABody (juce::Colour c)
{
    const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    return high - low > 60;
}
} // namespace

struct SpatialCanvasDesktop : ::testing::Test
{
    juce::StringPairArray environment() const
    {
        juce::StringPairArray variables;
        variables.set ("HOME", home.getFullPathName());
        variables.set ("JACK_DEFAULT_SERVER", "no-server-" + juce::String::toHexString (juce::Random().nextInt64()));
        return variables;
    }

    juce::Image capture()
    {
        const auto file = temp / ("shot" + juce::String (shots++) + ".png");
        runCommand ({ "import", "-window", id, "png:" + file.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (file);
    }

    bool bodyAt (juce::Point<int> p)
    {
        const auto image = capture();
        return image.isValid() && looksLikeABody (image.getPixelAt (p.x, p.y));
    }

    void moveTo (juce::Point<int> p)
    {
        runCommand ({ "xdotool", "mousemove", "--window", id, juce::String (p.x), juce::String (p.y) });
    }

    // A drag in small steps, as a hand makes it.
    void dragWithButton (juce::Point<int> from, juce::Point<int> to)
    {
        moveTo (from);
        runCommand ({ "xdotool", "mousedown", "1" });
        for (int i = 1; i <= 12; ++i)
        {
            moveTo (from + (to - from) * i / 12);
            juce::Thread::sleep (16);
        }
        runCommand ({ "xdotool", "mouseup", "1" });
        juce::Thread::sleep (300);
    }

    TempFolder temp;
    const juce::File home = temp / "home";
    juce::String id;
    int shots = 0;
};

TEST_F (SpatialCanvasDesktop, AddDragRubberBandAndDeleteWithTheRealPointer)
{
    home.createDirectory();
    ApplicationProcess program;
    ASSERT_TRUE (program.start ({}, environment()));
    ASSERT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledTitle, DesktopSession::startTimeoutMs))
        << program.getOutput();
    id = canvasWindowId (DesktopSession::untitledTitle);
    ASSERT_TRUE (id.isNotEmpty());
    runCommand ({ "xdotool", "windowsize", id, "1280", "720" });
    runCommand ({ "xdotool", "windowactivate", "--sync", id });

    // The canvas lies below the 40-pixel toolbar, left of the 280-pixel inspector.
    // Its grey shows once the window is drawn at its new size.
    const juce::Point<int> addAt (300, 250);
    ASSERT_TRUE (waitFor ([&] {
        const auto image = capture();
        return image.isValid() && image.getWidth() > addAt.x && image.getHeight() > addAt.y && image.getPixelAt (addAt.x, addAt.y).getBrightness() > 0.05f;
    })) << "the canvas was not drawn";
    ASSERT_FALSE (bodyAt (addAt));

    // Right click, then the keyboard walks the "Add" menu to "Step Sequencer".
    // Each key waits for the menu it acts on; the click is made again only
    // when no menu came up after it.
    moveTo (addAt);
    const auto openMenus = [] { return DesktopSession::countWindows ("menu"); };
    bool menuShown = false;
    for (int attempt = 0; attempt < 3 && !menuShown; ++attempt)
    {
        runCommand ({ "xdotool", "click", "3" });
        menuShown = waitFor ([&] { return openMenus() >= 1; });
    }
    ASSERT_TRUE (menuShown) << "the right click opened no menu";
    runCommand ({ "xdotool", "key", "Down" });
    runCommand ({ "xdotool", "key", "Right" });
    ASSERT_TRUE (waitFor ([&] { return openMenus() >= 2; })) << "the \"Add\" menu did not open";
    runCommand ({ "xdotool", "key", "Down" });
    runCommand ({ "xdotool", "key", "Return" });
    ASSERT_TRUE (waitFor ([&] { return openMenus() == 0; })) << "the menu stayed open";

    ASSERT_TRUE (waitFor ([&] { return bodyAt (addAt); })) << "no object appeared at the right click";
    EXPECT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledEditedTitle, DesktopSession::stepTimeoutMs))
        << "the document is not marked as changed";
    id = canvasWindowId (DesktopSession::untitledEditedTitle);

    // Drag it; it follows the pointer.
    const juce::Point<int> dragTo (500, 350);
    dragWithButton (addAt, dragTo);
    EXPECT_TRUE (waitFor ([&] { return bodyAt (dragTo); })) << "the object did not follow the drag";
    EXPECT_FALSE (bodyAt (addAt));

    // A click on empty space deselects; a rubber band around it selects it,
    // and Delete removes it.
    moveTo ({ 150, 500 });
    runCommand ({ "xdotool", "click", "1" });
    dragWithButton (dragTo - juce::Point<int> (80, 80), dragTo + juce::Point<int> (80, 80));
    runCommand ({ "xdotool", "key", "Delete" });
    EXPECT_TRUE (waitFor ([&] { return !bodyAt (dragTo); }))
        << "the rubber band did not catch the object, or Delete did not remove it";

    program.kill();
}
