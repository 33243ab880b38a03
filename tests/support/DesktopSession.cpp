#include "support/DesktopSession.h"

namespace
{
// Runs the command and keeps what it printed; true when it ended in time with exit code 0.
bool run (const juce::StringArray& command, int timeoutMs, juce::String& output)
{
    // Reading what it prints waits for its end, so the time limit is kept by
    // coreutils' timeout, which stops it (and kills it if it must).
    juce::StringArray limited{ "timeout", "--kill-after=2", juce::String (juce::jmax (1, timeoutMs / 1000)) + "s" };
    limited.addArray (command);
    juce::ChildProcess process;
    if (!process.start (limited))
        return false;
    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (timeoutMs + 5000) && process.getExitCode() == 0;
}

// The display's window tree. A window that closes while xwininfo walks the tree
// makes it stop with an error, and other tests open and close windows on the
// same display, so the walk is repeated until one completes.
juce::String windowTree()
{
    juce::String tree;
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        if (run ({ "xwininfo", "-root", "-tree" }, 10000, tree))
            break;
        juce::Thread::sleep (20);
    }
    return tree;
}
} // namespace

namespace DesktopSession
{
juce::File applicationExecutable() { return juce::File (OSKRA_BINARY_DIR).getChildFile ("Oskra"); }

juce::String runAndRead (const juce::StringArray& command, int timeoutMs)
{
    juce::String output;
    run (command, timeoutMs, output);
    return output;
}

juce::StringArray windowNumbers (const juce::String& printed)
{
    juce::StringArray numbers;
    for (auto line : juce::StringArray::fromLines (printed))
        if (line = line.trim(); line.isNotEmpty() && line.containsOnly ("0123456789"))
            numbers.add (line);
    return numbers;
}

int countWindows (const juce::String& title)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (windowTree()))
        if (line.contains ("\"" + title + "\":"))
            ++count;
    return count;
}

bool waitForWindow (const juce::String& title, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (countWindows (title) > 0)
            return true;
        juce::Thread::sleep (100);
    }
    return false;
}

bool closeWindow (const juce::String& title)
{
    const auto ids = windowNumbers (runAndRead ({ "xdotool", "search", "--name", "^" + title + "$" }));
    if (ids.isEmpty())
        return false;

    juce::String ignored;
    return run ({ "wmctrl", "-i", "-c", ids[0] }, 10000, ignored);
}
} // namespace DesktopSession
