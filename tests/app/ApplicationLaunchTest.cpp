#include "support/DesktopSession.h"

#include <gtest/gtest.h>

// The real program on the test display: its window appears with the title of an
// unsaved session and closing it ends the process cleanly.
TEST (ApplicationLaunch, OpensTheMainWindowAndQuitsCleanlyWhenClosed)
{
    DesktopSession::ExclusiveProgram running;
    ASSERT_TRUE (running.start());
    auto& program = running.getProcess();

    ASSERT_TRUE (DesktopSession::waitForWindow ("Untitled - Oskra", 20000));
    ASSERT_TRUE (DesktopSession::sendKeys ("Untitled - Oskra", "alt+F4"));

    EXPECT_EQ (DesktopSession::waitForExit (program, 20000), 0);
}
