#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Runs the real program as a child of the test, in an environment of the test's
// choosing (a temporary HOME keeps it away from the user's settings), and keeps
// everything it prints. A program still running when this object goes is killed.
//
// The program lets only one interactive instance run per machine, so the first
// interactive launch of a test waits for its turn among all tests that launch
// one; further launches while it runs (a second instance) share that turn.
class ApplicationProcess
{
public:
    ApplicationProcess();
    ~ApplicationProcess();

    // Starts the program with these parameters (the program's path is added).
    // `environment` sets variables ("NAME" -> "value"); `unset` removes them.
    bool start (const juce::StringArray& parameters, const juce::StringPairArray& environment = {},
                const juce::StringArray& unset = {});

    // The exit code, or -1 when the program has not ended in time.
    int waitForExit (int timeoutMs);
    bool isRunning() const;
    void kill();

    // Standard output and standard error so far, interleaved.
    juce::String getOutput() const;

private:
    class OutputReader;
    class InteractiveTurn;

    juce::ChildProcess process;
    std::shared_ptr<InteractiveTurn> turn;
    std::unique_ptr<OutputReader> reader;
    mutable juce::CriticalSection outputLock;
    juce::MemoryOutputStream output;
};
