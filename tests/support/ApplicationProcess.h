#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Runs the real program as a child of the test, in an environment and folder of
// the test's choosing (a temporary HOME keeps it away from the user's
// settings), and keeps everything it prints. A program still running when this
// object goes is killed. A program that dies of a signal (a crash, an abort)
// ends with 128 plus the signal's number, as in a shell, never with 0.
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
    // The program starts in the working folder, or in the test's own when none is given.
    bool start (const juce::StringArray& parameters, const juce::StringPairArray& environment = {},
                const juce::StringArray& unset = {}, const juce::File& workingFolder = {});

    // Another build of the program, for comparing builds in a benchmark; the
    // test build's own by default.
    void useExecutable (const juce::File& program) { executable = program; }

    // The exit code, or -1 when the program has not ended in time.
    int waitForExit (int timeoutMs);
    bool isRunning() const;
    void kill();

    // Standard output and standard error so far, interleaved.
    juce::String getOutput() const;

private:
    class OutputReader;
    class InteractiveTurn;

    juce::File executable;
    juce::ChildProcess process;
    std::shared_ptr<InteractiveTurn> turn;
    std::unique_ptr<OutputReader> reader;
    mutable juce::CriticalSection outputLock;
    juce::MemoryOutputStream output;
};
