#include "support/DesktopSession.h"

#include <gtest/gtest.h>

// The real program on the test display: its window appears with the title of an
// unsaved session and closing it ends the process cleanly.
TEST (ApplicationLaunch, OpensTheMainWindowAndQuitsCleanlyWhenClosed)
{
    juce::ChildProcess program;
    ASSERT_TRUE (program.start (DesktopSession::applicationExecutable().getFullPathName(), 0));

    ASSERT_TRUE (DesktopSession::waitForWindow ("Untitled - Oskra", 20000));
    ASSERT_TRUE (DesktopSession::sendKeys ("Untitled - Oskra", "alt+F4"));

    const int exitCode = DesktopSession::waitForExit (program, 20000);
    if (exitCode < 0)
        program.kill();
    EXPECT_EQ (exitCode, 0);
}
