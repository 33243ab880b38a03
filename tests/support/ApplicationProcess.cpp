#include "support/ApplicationProcess.h"

#include "support/DesktopSession.h"

class ApplicationProcess::OutputReader final : public juce::Thread
{
public:
    explicit OutputReader (ApplicationProcess& owner)
        : juce::Thread ("ApplicationOutput")
        , application (owner)
    {
        startThread();
    }

    ~OutputReader() override { stopThread (5000); }

    void run() override
    {
        char buffer[4096];
        while (!threadShouldExit())
        {
            const int bytes = application.process.readProcessOutput (buffer, (int) sizeof (buffer));
            if (bytes <= 0)
                break;

            const juce::ScopedLock lock (application.outputLock);
            application.output.write (buffer, (size_t) bytes);
        }
    }

private:
    ApplicationProcess& application;
};

// Holds the turn of interactive launches for as long as it lives.
class ApplicationProcess::InteractiveTurn
{
public:
    InteractiveTurn()
        : lock ("OskraInteractiveTestLaunch")
    {
        lock.enter (-1);

        // Also wait until no instance started elsewhere still holds the program's
        // own single-instance lock.
        juce::InterProcessLock programLock ("juceAppLock_Oskra");
        if (programLock.enter (60000))
            programLock.exit();
    }

    ~InteractiveTurn() { lock.exit(); }

    // The turn this test process holds, taken when it holds none.
    static std::shared_ptr<InteractiveTurn> acquire()
    {
        static std::weak_ptr<InteractiveTurn> current;
        if (auto held = current.lock())
            return held;

        auto turn = std::make_shared<InteractiveTurn>();
        current = turn;
        return turn;
    }

private:
    juce::InterProcessLock lock;
};

ApplicationProcess::ApplicationProcess() = default;

ApplicationProcess::~ApplicationProcess()
{
    if (isRunning())
        kill();
    reader.reset();
}

bool ApplicationProcess::start (const juce::StringArray& parameters, const juce::StringPairArray& environment,
                                const juce::StringArray& unset, const juce::File& workingFolder)
{
    if (!parameters.contains ("--scan-plugin"))
        turn = InteractiveTurn::acquire();

    // The exit code of a program that dies of a signal would read as 0 here:
    // a shell waits for it and ends with 128 plus the signal's number. The
    // program dies with the shell, so killing this process kills it too.
    juce::StringArray command{ "/bin/sh", "-c", "\"$@\"; exit $?", "sh", "/usr/bin/setpriv", "--pdeathsig", "KILL" };
    // "env" sets the environment and the folder and then runs the program.
    command.add ("/usr/bin/env");
    if (workingFolder != juce::File())
        command.addArray ({ "-C", workingFolder.getFullPathName() });
    for (const auto& name : unset)
        command.addArray ({ "-u", name });
    for (const auto& name : environment.getAllKeys())
        command.add (name + "=" + environment[name]);
    command.add ((executable != juce::File() ? executable : DesktopSession::applicationExecutable()).getFullPathName());
    command.addArray (parameters);

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    reader = std::make_unique<OutputReader> (*this);
    return true;
}

int ApplicationProcess::waitForExit (int timeoutMs)
{
    if (!process.waitForProcessToFinish (timeoutMs))
        return -1;

    reader.reset(); // the rest of the output has arrived once the pipe is closed
    return (int) process.getExitCode();
}

bool ApplicationProcess::isRunning() const { return process.isRunning(); }

void ApplicationProcess::kill()
{
    process.kill();
    process.waitForProcessToFinish (5000);
}

juce::String ApplicationProcess::getOutput() const
{
    const juce::ScopedLock lock (outputLock);
    return output.toUTF8();
}
