#include "support/DesktopSession.h"

namespace DesktopSession
{
juce::File applicationExecutable() { return juce::File (OSKRA_BINARY_DIR).getChildFile ("Oskra"); }

juce::String runAndRead (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return output;
}

int countWindows (const juce::String& title)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (runAndRead ({ "xwininfo", "-root", "-tree" })))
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
    const auto ids = juce::StringArray::fromLines (runAndRead ({ "xdotool", "search", "--name", "^" + title + "$" }).trim());
    if (ids.isEmpty() || ids[0].isEmpty())
        return false;

    juce::ChildProcess close;
    return close.start (juce::StringArray { "wmctrl", "-i", "-c", ids[0] }) && close.waitForProcessToFinish (10000)
           && close.getExitCode() == 0;
}

int waitForExit (juce::ChildProcess& process, int timeoutMs)
{
    if (! process.waitForProcessToFinish (timeoutMs))
        return -1;
    return (int) process.getExitCode();
}
} // namespace DesktopSession
