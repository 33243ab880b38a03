#include "support/InProcessWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
int ignoreXError (void*, void*) { return 0; }
} // namespace

bool InProcessWindows::prepare()
{
    // ctest tells each test the locks it holds. Windows of a test without the
    // display lock would take the focus of a test that holds it, or cover it.
    if (const char* locks = std::getenv ("OSKRA_TEST_LOCKS"))
        if (!juce::StringArray::fromTokens (locks, ",", {}).contains ("display"))
            ADD_FAILURE() << "This test opens windows on the shared display without holding its lock: "
                             "list its suite in tests/CMakeLists.txt.";

    void* xLibrary = nullptr;

    for (const char* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1",
                              "libXrandr.so.2", "libxcb.so.1" })
    {
        auto* handle = dlopen (name, RTLD_NOW | RTLD_NODELETE);

        if (xLibrary == nullptr)
            xLibrary = handle;
    }

    // Connects to the display (or finds there is none).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return false;

    using ErrorHandler = int (*) (void*, void*);

    if (xLibrary != nullptr)
        if (auto* setErrorHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (xLibrary, "XSetErrorHandler")))
            setErrorHandler (ignoreXError);

    return true;
}
