#pragma once

// Prepares the test process for opening real windows (dialogs, alerts) on the
// test display. Returns false when there is no display; the caller then skips.
// Run by ctest, the test fails unless it holds the display lock (its suite is
// listed in tests/CMakeLists.txt).
//
// A JUCE application installs an X error handler that ignores errors; a test
// runner is no application, so Xlib's default handler would end the process on
// the first harmless error (for example a query about a window that another
// test process just closed). This installs the same ignoring handler. It also
// keeps the X libraries loaded after JUCE lets go of them, so the leak checker
// can still name them at exit.
namespace InProcessWindows
{
bool prepare();
} // namespace InProcessWindows
