#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// A JACK server with the dummy driver (48 kHz, 512-sample periods), private to
// one test: it runs under a name of its own, so programs find it only when their
// JACK_DEFAULT_SERVER names it, and it is stopped with SIGTERM when the object
// goes, so that it tidies up its shared memory (a killed server leaves its entry
// behind, and JACK allows only a few). Two such servers running at once make
// clients fail to open, so test processes take turns: a server waits until
// no other test's server runs.
class JackServer
{
public:
    static bool isInstalled();

    // Starts the server and waits until it answers.
    JackServer();
    ~JackServer();

    bool isRunning() const noexcept { return available; }
    const juce::String& getName() const noexcept { return name; }

    // The ports on the server, one per line ("client:port").
    juce::String listPorts() const;

private:
    void stop();

    juce::InterProcessLock turn{ "oskra-test-jack-server" };
    bool haveTurn = false;
    pid_t pid = -1;
    const juce::String name;
    bool available = false;

    JackServer (const JackServer&) = delete;
    JackServer& operator= (const JackServer&) = delete;
};
