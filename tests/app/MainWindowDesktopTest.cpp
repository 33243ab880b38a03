#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/TempFolder.h"

#include "WindowProbe.h"

#include <gtest/gtest.h>

// The real program's window on the test display: its title, its size limits,
// where its strips are drawn, and a second launch bringing it to the front.
namespace
{
juce::String hex (juce::Colour colour) { return colour.toDisplayString (false); }

struct MainWindowDesktop : ::testing::Test
{
    juce::StringPairArray environment() const
    {
        juce::StringPairArray variables;
        variables.set ("HOME", home.getFullPathName());
        // No JACK server of this name: the window opens without sound.
        variables.set ("JACK_DEFAULT_SERVER", "no-server-" + juce::String::toHexString (juce::Random().nextInt64()));
        return variables;
    }

    TempFolder temp;
    const juce::File home = temp / "home";
};

TEST_F (MainWindowDesktop, OpensTitledWithItsStripsKeepsItsMinimumSizeAndComesBackOnASecondLaunch)
{
    home.createDirectory();
    ApplicationProcess program;
    ASSERT_TRUE (program.start ({}, environment()));
    ASSERT_TRUE (DesktopSession::waitForWindow (DesktopSession::untitledTitle, DesktopSession::startTimeoutMs))
        << program.getOutput();
    const auto id = WindowProbe::idOf (DesktopSession::untitledTitle);
    ASSERT_TRUE (id.isNotEmpty());

    // At 1280 wide (the test screen's width, less what the window manager's
    // frame takes), each strip is where the layout puts it.
    DesktopSession::runAndRead ({ "xdotool", "windowsize", id, "1280", "720" });
    ASSERT_TRUE (WindowProbe::waitFor ([&] { return WindowProbe::sizeOf (id).getWidth() >= 1270; }))
        << WindowProbe::sizeOf (id).toString();
    juce::Thread::sleep (500);
    const auto image = WindowProbe::capture (id, temp / "window.png");
    ASSERT_TRUE (image.isValid());
    // The capture may lose a column the frame pushes off the screen; the layout follows the window's own size.
    const int w = WindowProbe::sizeOf (id).getWidth(), h = WindowProbe::sizeOf (id).getHeight();
    ASSERT_GE (image.getWidth(), w - 2);
    ASSERT_GE (image.getHeight(), h - 2);

    struct Point
    {
        const char* what;
        int x, y;
        juce::uint32 colour;
    };
    // The menu bar sits above the toolbar; the toolbar starts at its first row of toolbar grey.
    int top = 0;
    while (top < 80 && image.getPixelAt (640, top) != juce::Colour (0xff333333))
        ++top;
    ASSERT_LT (top, 80) << "no toolbar near the top of the window";

    const Point points[] = {
        { "toolbar", 640, top + 20, 0xff333333 },
        { "toolbar's bottom line", 640, top + 39, 0xff4a4a4a },
        { "canvas", 10, 300, 0xff1a1a1a },
        { "inspector's left edge", w - 280, 300, 0xff4a4a4a },
        { "inspector", w - 140, 500, 0xff2d2d2d },
        { "transport bar's top line", 250, h - 76, 0xff4a4a4a },
        { "transport bar", 250, h - 56, 0xff333333 },
        { "switcher's top line", 640, h - 36, 0xff4a4a4a },
        { "switcher", 640, h - 10, 0xff2a2a2a },
    };
    for (const auto& p : points)
        EXPECT_EQ (hex (image.getPixelAt (p.x, p.y)), hex (juce::Colour (p.colour))) << p.what << " at " << p.x << ", " << p.y;

    // The window, with its frame and title bar, cannot be made smaller than 640 x 360.
    DesktopSession::runAndRead ({ "xdotool", "windowsize", id, "300", "200" });
    juce::Thread::sleep (1000);
    const auto small = WindowProbe::sizeOf (id);
    const auto frame = WindowProbe::frameOf (id);
    EXPECT_GE (small.getWidth() + frame.getLeftAndRight(), 640) << small.toString();
    EXPECT_GE (small.getHeight() + frame.getTopAndBottom(), 360) << small.toString();
    EXPECT_LT (small.getWidth(), 1000) << "the window did not take the smaller size at all";

    // A second launch ends and brings the minimised window back to the front.
    DesktopSession::runAndRead ({ "xdotool", "windowminimize", "--sync", id });
    ApplicationProcess second;
    ASSERT_TRUE (second.start ({}, environment()));
    EXPECT_EQ (second.waitForExit (DesktopSession::exitTimeoutMs), 0) << second.getOutput();
    EXPECT_TRUE (WindowProbe::waitFor (
        [&] {
            return DesktopSession::runAndRead ({ "xdotool", "getactivewindow" }).trim() == id;
        }))
        << "the active window is " << DesktopSession::runAndRead ({ "xdotool", "getactivewindow", "getwindowname" });
    EXPECT_EQ (DesktopSession::countWindows (DesktopSession::untitledTitle), 1);

    for (int waited = 0; waited < DesktopSession::exitTimeoutMs && program.isRunning(); waited += 2000)
    {
        DesktopSession::closeWindow (DesktopSession::untitledTitle);
        program.waitForExit (2000);
    }
    EXPECT_EQ (program.waitForExit (1000), 0) << program.getOutput();
}
} // namespace
